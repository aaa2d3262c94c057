/*
 * Checks what list_tests writes for a selection of tests, both to the sink and to the optional log
 * file. A test builds RunOptions and a table of descriptors, and list_selection passes them
 * through select_tests and on to list_tests. Where success is expected, list_to_text often wraps
 * this and returns the text; tests of failures call list_selection themselves to look at the
 * status. JSON output is compared as text and, for awkward names, also read back with a small
 * parser. The log file tests share a fixture that gives each of them its own directory.
 */
#include "listing.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "selection.h"
#include "sink_doubles.h"
#include "suite_table_doubles.h"

namespace run_front_end {
namespace {

using namespace suite_table_doubles;

// The listing as the entry makes it: of the table's selection.
IoStatus list_selection(const RunOptions& options, std::span<const TestDescriptor> table,
                        OutputSink& out) {
    // The selection is made anew on each call, so a test can change the filters between two
    // listings of one table.
    return list_tests(options, select_tests(options, table), out);
}

// The flag and the message are separate: with std::nullopt the test is ignored without a reason
// given.
TestDescriptor ignored_test(std::string_view name, std::optional<std::string_view> message) {
    TestDescriptor descriptor = plain_test(name);
    descriptor.ignore = true;
    descriptor.ignore_message = message;
    return descriptor;
}

RunOptions listing_options(ReportFormat format) {
    RunOptions options;
    options.list = true;
    options.format = format;
    return options;
}

std::string list_to_text(const RunOptions& options, const std::vector<TestDescriptor>& table) {
    MemorySink sink;
    const IoStatus status = list_selection(options, table, sink);
    // The streamed part is evaluated only when the check fails, so error() is not asked for on a
    // good status. The text written so far is returned either way.
    EXPECT_TRUE(status.ok()) << status.error().description;
    return sink.text();
}

TEST(ListTestsTest, SuiteListingPerFormat) {
    const std::string pretty =
        "dashboard_refresh_tests_handles_per_card_failure_and_retry: test\n"
        "dashboard_refresh_tests_refresh_all_and_f5_use_same_dispatch_command: test\n"
        "dashboard_refresh_ui_scoped_refresh_keeps_other_cards_interactive: test\n"
        "\n"
        "3 tests, 0 benchmarks\n";
    // The terse form is the pretty one without the blank line and the totals.
    const std::string terse =
        "dashboard_refresh_tests_handles_per_card_failure_and_retry: test\n"
        "dashboard_refresh_tests_refresh_all_and_f5_use_same_dispatch_command: test\n"
        "dashboard_refresh_ui_scoped_refresh_keeps_other_cards_interactive: test\n";
    // Junit has no listing form of its own and gives the pretty text.
    const std::pair<ReportFormat, std::string> cases[] = {
        {ReportFormat::Pretty, pretty},
        {ReportFormat::Junit, pretty},
        {ReportFormat::Terse, terse},
    };
    for (const auto& [format, expected] : cases) {
        EXPECT_EQ(list_to_text(listing_options(format), kSuiteTable), expected);
    }
}

// Only a count of one takes the singular, so zero reads "0 tests". The blank line before the
// totals appears only when something was listed. An ignored test counts as a test: "t" and "u"
// make 2.
TEST(ListTestsTest, PrettyTotalsUseSingularAndPluralForms) {
    const struct {
        std::vector<TestDescriptor> table;
        std::string expected;
    } cases[] = {
        {{}, "0 tests, 0 benchmarks\n"},
        {{plain_test("t")}, "t: test\n\n1 test, 0 benchmarks\n"},
        {{benchmark("b")}, "b: benchmark\n\n0 tests, 1 benchmark\n"},
        {{plain_test("t"), benchmark("b"), benchmark("c"), ignored_test("u", std::nullopt)},
         "t: test\nb: benchmark\nc: benchmark\nu: test\n\n2 tests, 2 benchmarks\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list_to_text(listing_options(ReportFormat::Pretty), c.table), c.expected);
    }
}

TEST(ListTestsTest, ListingFollowsTheSelectionButNeverShuffles) {
    RunOptions options = listing_options(ReportFormat::Terse);
    options.shuffle = true;
    options.shuffle_seed = 0;  // would put the third test first in a run
    // These two switches do not affect a listing either: the benchmark and the tests all still
    // appear below.
    options.run_benchmarks = false;
    options.run_tests = false;
    // The benchmark stands between tests to show that the table's order is kept and entries are
    // not grouped by kind.
    const std::vector<TestDescriptor> table = {plain_test(kRetry), benchmark("bench_refresh"),
                                               plain_test(kDispatch), plain_test(kScoped)};
    EXPECT_EQ(list_to_text(options, table),
              std::string(kRetry) + ": test\nbench_refresh: benchmark\n" + std::string(kDispatch) +
                  ": test\n" + std::string(kScoped) + ": test\n");

    options.filters = {"ui_scoped"};
    EXPECT_EQ(list_to_text(options, table), std::string(kScoped) + ": test\n");
    options.format = ReportFormat::Pretty;
    options.filters = {"nothing matches"};
    EXPECT_EQ(list_to_text(options, table), "0 tests, 0 benchmarks\n");
    options.format = ReportFormat::Terse;
    // With nothing selected the terse listing is empty, whereas the pretty one above still writes
    // its totals.
    EXPECT_EQ(list_to_text(options, table), "");
}

// A discovery line comes first, then one line for each entry, then the counts. In the second case
// 2 tests + 1 benchmark give a total of 3, and the ignored test is counted among the tests as well
// as under "ignored".
TEST(ListTestsTest, JsonListingLines) {
    const std::string discovery = "{ \"type\": \"suite\", \"event\": \"discovery\" }\n";
    // Backslashes are escaped twice, once for C++ and once for JSON: four here are two in the
    // output and one in the path. Every descriptor in these cases has this same location.
    const std::string location =
        "\"source_path\": \"crates\\\\app\\\\tests\\\\dashboard_refresh_tests.cpp\", "
        "\"start_line\": 46, \"start_col\": 4, \"end_line\": 46, \"end_col\": 62 }\n";
    const struct {
        std::string_view description;
        // With Include the test is going to run, so it is listed with "ignore" false and not
        // counted as ignored, but its message is still written.
        IgnoredTests ignored;
        std::vector<TestDescriptor> table;
        std::string expected;
    } cases[] = {
        {"empty selection",
         IgnoredTests::Exclude,
         {},
         discovery + "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 0, "
                     "\"benchmarks\": 0, \"total\": 0, \"ignored\": 0 }\n"},
        {"a test, an ignored test with a message and a benchmark",
         IgnoredTests::Exclude,
         {plain_test(kRetry), ignored_test("slow \"one\"", "needs\tnetwork"), benchmark("b")},
         discovery +
             "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": "
             "\"dashboard_refresh_tests_handles_per_card_failure_and_retry\", "
             "\"ignore\": false, \"ignore_message\": \"\", " +
             location +
             "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"slow \\\"one\\\"\", "
             "\"ignore\": true, \"ignore_message\": \"needs\\tnetwork\", " +
             location +
             "{ \"type\": \"benchmark\", \"event\": \"discovered\", \"name\": \"b\", "
             "\"ignore\": false, \"ignore_message\": \"\", " +
             location +
             "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 2, "
             "\"benchmarks\": 1, \"total\": 3, \"ignored\": 1 }\n"},
        {"an ignored test selected by include-ignored is listed as not ignored",
         IgnoredTests::Include,
         {ignored_test("t", "later")},
         discovery +
             "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"t\", "
             "\"ignore\": false, \"ignore_message\": \"later\", " +
             location +
             "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 1, "
             "\"benchmarks\": 0, \"total\": 1, \"ignored\": 0 }\n"},
    };
    for (const auto& c : cases) {
        RunOptions options = listing_options(ReportFormat::Json);
        options.ignored_tests = c.ignored;
        EXPECT_EQ(list_to_text(options, c.table), c.expected) << c.description;
    }
}

// A minimal reader of the flat JSON objects of the listing: string, number and boolean
// members. Strings are decoded; other values are kept as written.
class FlatJsonObject {
  public:
    // Gives the members in the order they are written and keeps repeated keys, since the test
    // compares the order of keys too. Malformed input gives std::nullopt, and so does text after
    // the closing brace.
    static std::optional<std::vector<std::pair<std::string, std::string>>> parse(
        std::string_view text) {
        FlatJsonObject reader(text);
        std::vector<std::pair<std::string, std::string>> members;
        if (!reader.take('{'))
            return std::nullopt;
        // The empty object is handled apart because the loop below needs at least one member.
        if (reader.take('}'))
            return reader.at_end() ? std::optional(members) : std::nullopt;
        // After a comma another key must follow: for a list ending in ",}" the comma is taken,
        // string() finds a brace instead of a quote, and the parse fails.
        do {
            auto key = reader.string();
            if (!key || !reader.take(':'))
                return std::nullopt;
            auto value = reader.value();
            if (!value)
                return std::nullopt;
            members.emplace_back(std::move(*key), std::move(*value));
        } while (reader.take(','));
        if (!reader.take('}') || !reader.at_end())
            return std::nullopt;
        return members;
    }

  private:
    // The reader only views the text. It is created inside parse and gone when that returns, so
    // the caller's text outlives it.
    explicit FlatJsonObject(std::string_view text) : text_(text) {}

    // Newlines are not skipped: the listing has one object per line, and a line break inside an
    // object is an error here.
    void skip_space() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }
    bool at_end() {
        skip_space();
        return pos_ == text_.size();
    }
    // On a mismatch the blanks are passed but the character stays, so the caller can try something
    // else at the same place, as parse does with "}" before the first key.
    bool take(char expected) {
        skip_space();
        if (pos_ < text_.size() && text_[pos_] == expected) {
            ++pos_;
            return true;
        }
        return false;
    }
    std::optional<std::string> string() {
        if (!take('"'))
            return std::nullopt;
        std::string decoded;
        // The text is read directly from here on, not through take, because blanks inside the
        // quotes belong to the string.
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"')
                return decoded;
            // JSON allows no raw control characters in a string. Without the cast, a platform with
            // signed char would see UTF-8 bytes such as 0xc3 as negative and refuse them.
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                decoded.push_back(c);
                continue;
            }
            if (pos_ == text_.size())
                return std::nullopt;
            const char escape = text_[pos_++];
            // The two strings are parallel: "n" is at index 5 of the first, and index 5 of the
            // second is the newline. A change to one needs the same change in the other.
            const std::string_view simple = "\"\\/bfnrt";
            const std::string_view meaning = "\"\\/\b\f\n\r\t";
            if (const auto at = simple.find(escape); at != std::string_view::npos) {
                decoded.push_back(meaning[at]);
            } else if (escape == 'u' && text_.size() - pos_ >= 4) {
                decoded.push_back(
                    static_cast<char>(std::stoi(std::string(text_.substr(pos_, 4)), nullptr, 16)));
                pos_ += 4;
            } else {
                return std::nullopt;
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }
    // Looks at the next character to tell a string from a word or a number. Strings come back
    // without quotes, so "true" and true look alike to the caller.
    std::optional<std::string> value() {
        skip_space();
        if (pos_ < text_.size() && text_[pos_] == '"')
            return string();
        for (std::string_view word : {"true", "false"}) {
            if (text_.substr(pos_).starts_with(word)) {
                pos_ += word.size();
                return std::string(word);
            }
        }
        // Only a run of digits counts as a number. For "4.5" this returns "4", and parse then
        // fails on the dot, which is neither a comma nor a brace.
        const std::size_t start = pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
        if (pos_ == start)
            return std::nullopt;
        return std::string(text_.substr(start, pos_ - start));
    }

    std::string_view text_;
    // Never passes text_.size(), as each advance is checked first; substr(pos_) would throw beyond
    // it.
    std::size_t pos_ = 0;
};

TEST(ListTestsTest, JsonListingLinesParseWithAwkwardNames) {
    const std::vector<std::string_view> names = {
        "quote\"d", "back\\slash", "line\nfeed", "esc\x1b[0m", "del\x7f", "caf\xc3\xa9", "/"};
    std::vector<TestDescriptor> table;
    // The name doubles as the ignore message, so both fields are tested with the same characters.
    for (std::string_view name : names)
        table.push_back(ignored_test(name, name));
    MemorySink sink;
    ASSERT_TRUE(list_selection(listing_options(ReportFormat::Json), table, sink).ok());

    std::vector<std::string> lines;
    std::istringstream stream(sink.text());
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    // One line per name plus the discovery and completed lines, 7 + 2 = 9. A newline written
    // unescaped from "line\nfeed" would make it 10.
    ASSERT_EQ(lines.size(), names.size() + 2);
    // std::getline gives the same lines with or without a final newline, so that is checked
    // separately.
    EXPECT_TRUE(sink.text().ends_with("\n"));

    const std::vector<std::string> discovered_keys = {
        "type",        "event",      "name",      "ignore",   "ignore_message",
        "source_path", "start_line", "start_col", "end_line", "end_col"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto members = FlatJsonObject::parse(lines[i]);
        ASSERT_TRUE(members.has_value()) << "not a JSON object: " << lines[i];
        // The first and last lines describe the suite and have other keys; for them parsing is
        // enough. Line i in between belongs to names[i - 1].
        if (i == 0 || i + 1 == lines.size())
            continue;
        std::vector<std::string> keys;
        for (const auto& member : *members)
            keys.push_back(member.first);
        EXPECT_EQ(keys, discovered_keys);
        EXPECT_EQ((*members)[2].second, names[i - 1]);
        EXPECT_EQ((*members)[4].second, names[i - 1]);
        EXPECT_EQ((*members)[5].second, kSourcePath);
    }
}

TEST(ListTestsTest, AWriteFailureEndsTheListingWithThatError) {
    for (ReportFormat format : {ReportFormat::Pretty, ReportFormat::Terse, ReportFormat::Json}) {
        // A new sink for each format, as its one successful write is used up by the first line.
        FailingSink sink(1);
        const IoStatus status = list_selection(listing_options(format), kSuiteTable, sink);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().description, "No space left on device (os error 28)");
        // What was written before the failure stays; nothing follows it.
        const std::string first_line = format == ReportFormat::Json
                                           ? "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
                                           : std::string(kRetry) + ": test\n";
        EXPECT_EQ(sink.text(), first_line);
    }
    // Three writes cover the three tests, so here it is the totals that fail; that error must be
    // returned as well.
    FailingSink sink(3);
    EXPECT_FALSE(list_selection(listing_options(ReportFormat::Pretty), kSuiteTable, sink).ok());
}

// A directory of its own under the system's temporary directory, removed afterwards. The
// name carries a random part, so that runs of several builds at once do not share it.
class ListTestsLogFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::random_device random;
        directory_ = std::filesystem::temp_directory_path() /
                     ("listing_test_" + std::string(info->name()) + "_" + std::to_string(random()) +
                      std::to_string(random()));
        // create_directories returns false for a directory that already exists, so a clash of
        // names stops the test instead of sharing files.
        ASSERT_TRUE(std::filesystem::create_directories(directory_));
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed removal does not fail the
        // test.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    // In C++20 u8string holds char8_t, so the bytes are copied into the plain string that the
    // logfile option takes. On Windows, path.string() would use the native narrow encoding
    // instead.
    static std::string utf8_of(const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

    // Binary mode keeps line ends as they were written. A missing file reads as empty too, so a
    // test expecting an empty log must also check that it exists.
    static std::string read_file(const std::filesystem::path& path) {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    std::filesystem::path directory_;
};

TEST_F(ListTestsLogFileTest, WritesKindAndNameOfEveryListedTest) {
    const std::filesystem::path log = directory_ / u8"liste-\u00e9\u4e2d.log";
    {
        // The block closes the stream before the listing opens the same file. The old text must be
        // gone afterwards: the log is replaced, not appended to.
        std::ofstream old(log, std::ios::binary);
        old << "left over from before\n";
    }
    RunOptions options = listing_options(ReportFormat::Pretty);
    options.logfile = utf8_of(log);
    options.skip = {"dispatch"};
    const std::vector<TestDescriptor> table = {plain_test(kRetry), plain_test(kDispatch),
                                               benchmark("bench_refresh"),
                                               ignored_test(kScoped, std::nullopt)};
    MemorySink sink;
    ASSERT_TRUE(list_selection(options, table, sink).ok());
    // The log puts the kind before the name, the reverse of the listing. The skipped test is
    // absent, and the ignored one is logged as a plain "test".
    EXPECT_EQ(read_file(log), "test " + std::string(kRetry) + "\nbenchmark bench_refresh\ntest " +
                                  std::string(kScoped) + "\n");
    EXPECT_TRUE(sink.text().ends_with("\n2 tests, 1 benchmark\n"));
}

TEST_F(ListTestsLogFileTest, EmptySelectionLeavesAnEmptyLogFile) {
    const std::filesystem::path log = directory_ / "empty.log";
    RunOptions options = listing_options(ReportFormat::Json);
    options.logfile = utf8_of(log);
    MemorySink sink;
    ASSERT_TRUE(list_selection(options, {}, sink).ok());
    EXPECT_TRUE(std::filesystem::exists(log));
    // The JSON suite lines go only to the sink; the log holds listed tests and nothing else.
    EXPECT_EQ(read_file(log), "");
}

TEST_F(ListTestsLogFileTest, ALogFileThatCannotBeCreatedStopsBeforeAnyOutput) {
    // The directory "missing" is not created, so the file cannot be opened.
    const std::string path = utf8_of(directory_ / "missing" / "list.log");
    RunOptions options = listing_options(ReportFormat::Pretty);
    options.logfile = path;
    MemorySink sink;
    const IoStatus status = list_selection(options, kSuiteTable, sink);
    ASSERT_FALSE(status.ok());
    // The reason after the colon depends on the system, so only the start is compared.
    EXPECT_TRUE(
        status.error().description.starts_with("failed to create log file '" + path + "': "))
        << status.error().description;
    EXPECT_EQ(sink.text(), "");
}

TEST_F(ListTestsLogFileTest, ALogWriteFailureEndsTheListing) {
    // A device that accepts the file being opened but fails every write.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    RunOptions options = listing_options(ReportFormat::Terse);
    options.logfile = "/dev/full";
    MemorySink sink;
    const IoStatus status = list_selection(options, kSuiteTable, sink);
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.error().description.starts_with("failed to write to log file '/dev/full'"))
        << status.error().description;
    // The first test's line reaches the sink before its log write fails, and the failure is
    // noticed before the second test is listed.
    EXPECT_EQ(sink.text(), std::string(kRetry) + ": test\n");
}

}  // namespace
}  // namespace run_front_end
