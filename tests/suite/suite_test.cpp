// Tests of the scenario suite's own pieces. The suite's source is compiled into this test
// with its entry point renamed, so the recording backend and the table are reachable.
#define main dashboard_suite_main
#include "dashboard_refresh_tests.cpp"
#undef main
// The suite's TEST marking has done its work; GoogleTest's TEST takes the name from here on.
#undef TEST

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "run_front_end/failure_stop.h"

namespace {

using run_front_end::FailureStop;

// The call must be in the log even though the dispatch fails, and a failed outcome carries an
// error but no scope.
TEST(RecordingBackendTest, RecordsEveryCallBeforeDecidingToFail) {
    const RecordingBackend backend;
    *backend.fail_all.borrow_mut() = true;
    const auto outcome = dashboard::dispatch_refresh(backend, std::nullopt);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.error, std::optional<std::string>("global refresh failed"));
    EXPECT_FALSE(outcome.scope.has_value());
    EXPECT_EQ(*backend.calls.borrow(), Calls{"all"});
}

// The recipient is matched as a whole and by case: with "r-1" set to fail, neither the longer
// "r-10", the shorter "r-" nor "R-1" fails.
TEST(RecordingBackendTest, FailsOnlyTheExactFailingRecipient) {
    struct Case {
        const char* id;
        bool fails;
    };
    const Case cases[] = {{"r-1", true},  {"r-2", false}, {"r-10", false},
                          {"R-1", false}, {"r-", false},  {"", false}};
    for (const Case& c : cases) {
        // A new backend for each case keeps the log to the single call compared below.
        const RecordingBackend backend;
        *backend.failing_recipient.borrow_mut() = "r-1";
        const auto outcome = dashboard::dispatch_refresh(backend, std::string(c.id));
        EXPECT_EQ(outcome.succeeded, !c.fails) << c.id;
        if (c.fails) {
            EXPECT_EQ(outcome.error, std::optional<std::string>("recipient refresh failed"));
        }
        EXPECT_EQ(*backend.calls.borrow(), Calls{"recipient:" + std::string(c.id)});
    }
}

// An empty recipient is still a recipient: it is logged as "recipient:", while nullopt asks for
// the refresh of everything and is logged as "all". With no failing recipient set, the empty one
// must not match either.
TEST(RecordingBackendTest, AbsentFailingRecipientNeverFails) {
    const RecordingBackend backend;
    EXPECT_TRUE(dashboard::dispatch_refresh(backend, std::string()).succeeded);
    EXPECT_TRUE(dashboard::dispatch_refresh(backend, std::nullopt).succeeded);
    EXPECT_EQ(*backend.calls.borrow(), (Calls{"recipient:", "all"}));
}

TEST(RecordingBackendTest, OverlappingAccessesStopTheThread) {
    const RecordingBackend backend;
    // Held in a variable so that the read access is still open when the change is tried; a
    // temporary would end with its statement.
    const auto reader = backend.calls.borrow();
    try {
        // Expected to throw, so reaching FAIL means that the overlap went unnoticed.
        backend.calls.borrow_mut();
        FAIL() << "a change while reading must stop";
    } catch (const FailureStop& stop) {
        EXPECT_EQ(stop.message, "CheckedCell already borrowed");
    }
    // A second backend is needed because the reader above keeps the first one's log borrowed until
    // the test ends.
    const RecordingBackend other;
    const auto writer = other.calls.borrow_mut();
    try {
        other.calls.borrow();
        FAIL() << "a read while changing must stop";
    } catch (const FailureStop& stop) {
        EXPECT_EQ(stop.message, "CheckedCell already mutably borrowed");
    }
}

TEST(ScenarioTest, EveryScenarioPassesAgainstTheModel) {
    for (const auto& test : suite_tests) {
        // A scenario reports its failure as text, so nullopt means that it passed.
        EXPECT_EQ(test.runner.test(), std::nullopt) << test.name;
    }
}

TEST(TerminationTest, NonZeroStatusIsAFailureText) {
    EXPECT_EQ(run_front_end::check_termination(0), std::nullopt);
    EXPECT_EQ(run_front_end::check_termination(3),
              "the test returned a termination value with a non-zero status code (3) which "
              "indicates a failure");
    EXPECT_EQ(run_front_end::check_termination(-1),
              "the test returned a termination value with a non-zero status code (-1) which "
              "indicates a failure");
}

TEST(RegistrationTest, TableHoldsTheThreeTestsInByteOrderWithSharedValues) {
    // Byte order decides at the first differing character: "handles" comes before "refresh_all",
    // and "tests" before "ui".
    const std::vector<std::string_view> expected = {
        "dashboard_refresh_tests_handles_per_card_failure_and_retry",
        "dashboard_refresh_tests_refresh_all_and_f5_use_same_dispatch_command",
        "dashboard_refresh_ui_scoped_refresh_keeps_other_cards_interactive"};
    // Stops the test on a mismatch, since the loop below indexes the table by the expected count.
    ASSERT_EQ(std::size(suite_tests), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& test = suite_tests[i];
        EXPECT_EQ(test.name, expected[i]);
        EXPECT_FALSE(test.ignore);
        EXPECT_FALSE(test.ignore_message.has_value());
        EXPECT_EQ(test.should_panic.kind, run_front_end::FailureExpectation::NotExpected);
        EXPECT_FALSE(test.compile_fail);
        EXPECT_FALSE(test.no_run);
        EXPECT_EQ(test.test_kind, run_front_end::TestKind::Integration);
        // The Windows build writes the path with backslashes; the native one keeps slashes.
        EXPECT_EQ(test.source_path, run_front_end::kSourcePathSeparator == '\\'
                                        ? "crates\\app\\tests\\dashboard_refresh_tests.cpp"
                                        : "crates/app/tests/dashboard_refresh_tests.cpp");
        // A span lies on one line and its end column is exclusive, one past the last character of
        // the name.
        EXPECT_EQ(test.end_line, test.start_line);
        EXPECT_EQ(test.end_col, test.start_col + test.name.size());
        EXPECT_FALSE(test.runner.is_benchmark());
    }
    EXPECT_TRUE(std::is_sorted(std::begin(suite_tests), std::end(suite_tests),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
}

// The suite's source, as lines.
std::vector<std::string> source_lines(std::string_view relative_path) {
    std::string path = std::string(DRT_SOURCE_ROOT) + "/";
    // A path recorded with backslashes is turned back to slashes, so crates\app opens as
    // crates/app.
    for (char c : relative_path)
        path += c == '\\' ? '/' : c;
    std::ifstream file(path, std::ios::binary);
    // ASSERT_TRUE cannot be used in a function that returns a value. After a failed open the list
    // is simply empty.
    EXPECT_TRUE(file.good()) << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// The text that starts at a 1-based line and column.
std::string_view text_at(const std::vector<std::string>& lines, std::uint32_t line,
                         std::uint32_t column) {
    // Positions outside the file or line give an empty view, so a wrong span fails its comparison
    // instead of reading out of bounds. The view points into lines, which must outlive it.
    if (line == 0 || line > lines.size())
        return {};
    const std::string& text = lines[line - 1];
    if (column == 0 || column > text.size())
        return {};
    return std::string_view(text).substr(column - 1);
}

TEST(SourceLayoutTest, EverySpanCoversItsTestsName) {
    // The tests share one source path, as the registration test checks, so the first entry's file
    // serves for the whole table.
    const auto lines = source_lines(suite_tests[0].source_path);
    for (const auto& test : suite_tests) {
        const std::string_view at = text_at(lines, test.start_line, test.start_col);
        EXPECT_TRUE(at.starts_with(test.name)) << test.name << " at " << test.start_line;
        // The span ends right after the name: nothing of the identifier goes on.
        const std::string_view after = text_at(lines, test.end_line, test.end_col);
        // starts_with alone would also accept a name that is only the beginning of a longer
        // identifier. An empty rest is fine: the name then ends its line.
        EXPECT_FALSE(!after.empty() &&
                     (std::isalnum(static_cast<unsigned char>(after[0])) || after[0] == '_'));
    }
}

// Where each check of the scenarios stands, as failure reports give it. The compiler
// records a check macro at its name and a required lookup at its opening parenthesis.
TEST(SourceLayoutTest, EveryCheckStandsWhereItsReportSays) {
    const auto lines = source_lines(suite_tests[0].source_path);
    struct Check {
        std::uint32_t line;
        std::uint32_t column;
        std::string_view text;
    };
    // Positions are 1-based and tied to the suite's source: adding or removing a line above a
    // check there means updating its entry here.
    const Check checks[] = {
        {56, 5, "CHECK(!first.succeeded)"},
        {65, 5, "CHECK(second.succeeded)"},
        {66, 5, "CHECK_EQ(*backend.calls.borrow(), Calls{\"recipient:r-1\", \"recipient:r-1\"})"},
        {76, 5, "CHECK(ui.succeeded)"},
        {77, 5, "CHECK(f5.succeeded)"},
        {78, 5, "CHECK_EQ(*backend.calls.borrow(), Calls{\"all\", \"all\"})"},
        {88, 44, "(dashboard::find_card(state.cards, \"r-1\"), \"state for r-1\")"},
        {89, 45, "(dashboard::find_card(state.cards, \"r-2\"), \"state for r-2\")"},
        {91, 5, "CHECK_EQ(first.refresh_state, dashboard::CardRefreshState::Refreshing)"},
        {92, 5, "CHECK(first.is_refresh_disabled())"},
        {93, 5, "CHECK(second.should_show_refresh_control())"},
        {94, 5, "CHECK(!second.is_refresh_disabled())"},
    };
    for (const Check& check : checks) {
        EXPECT_TRUE(text_at(lines, check.line, check.column).starts_with(check.text))
            << check.line << ":" << check.column;
    }
    EXPECT_TRUE(lines[87].substr(0, 43).ends_with("must_exist"));
    EXPECT_TRUE(lines[88].substr(0, 44).ends_with("must_exist"));
    // No other check hides in the file.
    std::size_t found = 0;
    for (const std::string& line : lines) {
        // Four spaces before CHECK match column 5 in the table, and a lookup may stand anywhere in
        // its line. Lines are counted, so the ten CHECK lines and two lookups give 12.
        if (line.starts_with("    CHECK") || line.find("must_exist(") != std::string::npos) {
            ++found;
        }
    }
    EXPECT_EQ(found, std::size(checks));
}

}  // namespace
