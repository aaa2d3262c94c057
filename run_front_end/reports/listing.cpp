/*
 * Lists the selected tests without running them. list_tests picks a ListingWriter by format, opens
 * the log file if one is asked for, then goes through the descriptors once, counting and writing
 * each as it comes. It calls write_start, then write_test for each descriptor, then write_end with
 * the counts. Each piece is flushed as soon as it is written, so after an error the lines before
 * it have already gone out, but no totals follow.
 */
#include "listing.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "json_text.h"
#include "log_file.h"

namespace run_front_end {

namespace {

// A descriptor is counted either as a test or as a benchmark, and also as ignored when it is
// marked so: 3 tests of which 1 is ignored give tests 3 and ignored 1. Only the JSON listing
// prints the ignored count.
struct ListingCounts {
    std::size_t tests = 0;
    std::size_t benchmarks = 0;
    std::size_t ignored = 0;
};

// The listing writers and the log file both take the word from here, so they agree on what a
// descriptor is called.
std::string_view kind_word(const TestDescriptor& descriptor) {
    return descriptor.runner.is_benchmark() ? "benchmark" : "test";
}

// The form a listing takes, behind one interface. The destructor is virtual because list_tests
// owns the chosen writer through a pointer to this base.
class ListingWriter {
  public:
    virtual ~ListingWriter() = default;
    virtual IoStatus write_start() = 0;
    virtual IoStatus write_test(const TestDescriptor& descriptor) = 0;
    virtual IoStatus write_end(const ListingCounts& counts) = 0;
};

// Writes one piece and flushes it.
IoStatus write_flushed(OutputSink& out, std::string_view piece) {
    RFE_TRY(out.write(piece));
    return out.flush();
}

// Shared by the pretty and the terse listing, so their test lines are the same, for example "a::b:
// test". The name is not escaped.
std::string name_and_kind_line(const TestDescriptor& descriptor) {
    std::string line(descriptor.name);
    line.append(": ");
    line.append(kind_word(descriptor));
    line.push_back('\n');
    return line;
}

// Any count but 1 takes the plural, zero included: "0 tests", "1 test", "2 tests". It only adds an
// "s", so it suits words with a regular plural.
std::string counted(std::size_t count, std::string_view singular) {
    std::string text = std::to_string(count);
    text.push_back(' ');
    text.append(singular);
    if (count != 1)
        text.push_back('s');
    return text;
}

// "{name}: {kind}" per test, then the totals after an empty line.
class PrettyListingWriter final : public ListingWriter {
  public:
    explicit PrettyListingWriter(OutputSink& out) : out_(out) {}

    IoStatus write_start() override { return IoStatus::success(); }

    IoStatus write_test(const TestDescriptor& descriptor) override {
        return write_flushed(out_, name_and_kind_line(descriptor));
    }

    IoStatus write_end(const ListingCounts& counts) override {
        // The empty line separates the totals from the test lines, so an empty listing
        // goes without it.
        if (counts.tests != 0 || counts.benchmarks != 0)
            RFE_TRY(write_flushed(out_, "\n"));
        // With 3 tests and 1 benchmark the line is "3 tests, 1 benchmark". It is written even for
        // an empty listing, as "0 tests, 0 benchmarks".
        std::string line = counted(counts.tests, "test");
        line.append(", ");
        line.append(counted(counts.benchmarks, "benchmark"));
        line.push_back('\n');
        return write_flushed(out_, line);
    }

  private:
    OutputSink& out_;
};

// "{name}: {kind}" per test and nothing else.
class TerseListingWriter final : public ListingWriter {
  public:
    explicit TerseListingWriter(OutputSink& out) : out_(out) {}

    IoStatus write_start() override { return IoStatus::success(); }

    IoStatus write_test(const TestDescriptor& descriptor) override {
        return write_flushed(out_, name_and_kind_line(descriptor));
    }

    IoStatus write_end(const ListingCounts&) override { return IoStatus::success(); }

  private:
    OutputSink& out_;
};

// One JSON object per line: a discovery line, one line per test, a completion line.
class JsonListingWriter final : public ListingWriter {
  public:
    explicit JsonListingWriter(OutputSink& out) : out_(out) {}

    IoStatus write_start() override {
        return write_flushed(out_, "{ \"type\": \"suite\", \"event\": \"discovery\" }\n");
    }

    IoStatus write_test(const TestDescriptor& descriptor) override {
        // Each test line holds the same members in the same order, whatever the descriptor. The
        // name, ignore message and source path are escaped; the kind word is one of two fixed
        // words and needs no escaping.
        std::string line = "{ \"type\": \"";
        line.append(kind_word(descriptor));
        line.append("\", \"event\": \"discovered\", \"name\": \"");
        line.append(json_string_content(descriptor.name));
        line.append("\", \"ignore\": ");
        line.append(descriptor.ignore ? "true" : "false");
        line.append(", \"ignore_message\": \"");
        // A missing message is written as an empty string, so a reader cannot tell it from a
        // message that is empty.
        line.append(json_string_content(descriptor.ignore_message.value_or(std::string_view{})));
        line.append("\", \"source_path\": \"");
        line.append(json_string_content(descriptor.source_path));
        line.append("\", \"start_line\": ");
        line.append(std::to_string(descriptor.start_line));
        line.append(", \"start_col\": ");
        line.append(std::to_string(descriptor.start_col));
        line.append(", \"end_line\": ");
        line.append(std::to_string(descriptor.end_line));
        line.append(", \"end_col\": ");
        line.append(std::to_string(descriptor.end_col));
        line.append(" }\n");
        return write_flushed(out_, line);
    }

    IoStatus write_end(const ListingCounts& counts) override {
        std::string line = "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": ";
        line.append(std::to_string(counts.tests));
        line.append(", \"benchmarks\": ");
        line.append(std::to_string(counts.benchmarks));
        line.append(", \"total\": ");
        // Ignored tests are not added, as they are already among the tests or benchmarks: 3 tests
        // and 1 benchmark make a total of 4, however many are ignored.
        line.append(std::to_string(counts.tests + counts.benchmarks));
        line.append(", \"ignored\": ");
        line.append(std::to_string(counts.ignored));
        line.append(" }\n");
        return write_flushed(out_, line);
    }

  private:
    OutputSink& out_;
};

// JUnit has no listing form of its own and gets the pretty one. The writer keeps a reference to
// the sink, so the sink must outlive it.
std::unique_ptr<ListingWriter> make_listing_writer(ReportFormat format, OutputSink& out) {
    switch (format) {
        case ReportFormat::Terse:
            return std::make_unique<TerseListingWriter>(out);
        case ReportFormat::Json:
            return std::make_unique<JsonListingWriter>(out);
        case ReportFormat::Pretty:
        case ReportFormat::Junit:
            break;
    }
    return std::make_unique<PrettyListingWriter>(out);
}

}  // namespace

IoStatus list_tests(const RunOptions& options, std::span<const TestDescriptor> selected,
                    OutputSink& out) {
    const std::unique_ptr<ListingWriter> writer = make_listing_writer(options.format, out);

    // The log file is created before the first write to the sink, so when that fails the listing
    // ends with nothing printed.
    std::optional<LogFile> log_file;
    if (options.logfile) {
        std::variant<LogFile, IoError> created = LogFile::create(*options.logfile);
        if (auto* error = std::get_if<IoError>(&created))
            return *error;
        // The file is moved out of the variant, which ends with this block, so that it stays open
        // for the loop below.
        log_file.emplace(std::move(std::get<LogFile>(created)));
    }

    RFE_TRY(writer->write_start());
    ListingCounts counts;
    for (const TestDescriptor& descriptor : selected) {
        if (descriptor.runner.is_benchmark()) {
            ++counts.benchmarks;
        } else {
            ++counts.tests;
        }
        if (descriptor.ignore)
            ++counts.ignored;
        // The listing line goes first, so if the log write then fails, the last test listed may be
        // missing from the log.
        RFE_TRY(writer->write_test(descriptor));
        if (log_file) {
            // The log puts the kind first, "test a::b", where the pretty and terse listings have
            // "a::b: test".
            std::string line(kind_word(descriptor));
            line.push_back(' ');
            line.append(descriptor.name);
            RFE_TRY(log_file->write_line(line));
        }
    }
    // The totals go to the sink only; the log file ends with its last test line.
    return writer->write_end(counts);
}

}  // namespace run_front_end
