/*
 * Writes the progress and result of a test run to a terminal in two formats, one giving a line to
 * each test and one mostly a single character. Both build on the same helpers for name pieces,
 * closing sections and the summary, and hand write errors back as an IoStatus. A run goes through
 * begin_run, then the calls for single tests, then end_run. The terse format also carries its row
 * position and the total given to begin_run from call to call.
 */
#include "console_reports.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "time_text.h"
#include "utf8.h"

namespace run_front_end {
namespace {

// The first match wins, so a test that expects a panic shows that even when it is also marked
// compile_fail or no_run. An empty result means there is nothing to add to the name.
std::string_view mode_of(const TestDescriptor& test) {
    if (test.should_panic.kind != FailureExpectation::NotExpected)
        return "should panic";
    if (test.compile_fail)
        return "compile fail";
    if (test.no_run)
        return "compile";
    return {};
}

// Flushes at once, so that an unfinished line, such as the name of a test about to run, is visible
// while the test runs.
IoStatus write_plain(ColourTerminal& out, std::string_view text) {
    RFE_TRY(out.write(text));
    return out.flush();
}

// Writes captured output in its lossy UTF-8 form, a slice at a time, so that a test that
// printed much is never held twice. Slices end before a byte that begins a character (or is
// no part of one): the lossy form of each slice then joins into that of the whole.
IoStatus write_lossy_output(ColourTerminal& out, std::string_view bytes) {
    constexpr std::size_t kSlice = std::size_t{1} << 16;
    const auto continues_a_character = [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
    };
    while (!bytes.empty()) {
        std::size_t end = std::min(kSlice, bytes.size());
        // Moves the end past continuation bytes. If a three-byte character starts at offset 65535,
        // the bytes at 65536 and 65537 continue it, and the slice ends at 65538. A slice may
        // therefore exceed kSlice, and it is never empty, so the loop always advances.
        while (end < bytes.size() && continues_a_character(bytes[end]))
            ++end;
        RFE_TRY(out.write(utf8_lossy(bytes.substr(0, end))));
        bytes.remove_prefix(end);
    }
    return IoStatus::success();
}

// A closing section: the title, the captured output of every entry that has some, the
// title again and the sorted names.
IoStatus write_closing_section(ColourTerminal& out, const std::vector<ReportedTest>& entries,
                               std::string_view title) {
    const std::string heading = "\n" + std::string(title) + ":\n";
    RFE_TRY(write_plain(out, heading));
    // Views into the entries, which must stay unchanged until the list at the end has been built.
    std::vector<std::string_view> names;
    bool any_output = false;
    for (const ReportedTest& entry : entries) {
        names.push_back(entry.descriptor.name);
        if (entry.captured_output.empty())
            continue;
        // The blank line goes before the first captured output only; a section without any has its
        // two headings directly after each other.
        if (!any_output)
            RFE_TRY(out.write("\n"));
        any_output = true;
        RFE_TRY(out.write("---- " + std::string(entry.descriptor.name) + " stdout ----\n"));
        RFE_TRY(write_lossy_output(out, entry.captured_output));
        RFE_TRY(out.write("\n"));
    }
    if (any_output)
        RFE_TRY(out.flush());
    RFE_TRY(write_plain(out, heading));
    // Sorted only now: the captured outputs above keep the order of the entries, while the list of
    // names is alphabetical by byte.
    std::sort(names.begin(), names.end());
    std::string listed;
    for (std::string_view name : names)
        listed += "    " + std::string(name) + "\n";
    return write_plain(out, listed);
}

// A piece of a report line, and the colour it is shown in, if any.
struct LinePiece {
    std::string text;
    std::optional<Colour> colour;
};

// Writes a line of pieces: in one write when nothing is coloured, else piece by piece, since a
// console changes colour between writes.
IoStatus write_line(ColourTerminal& out, bool colour_on, const std::vector<LinePiece>& pieces) {
    if (!colour_on) {
        std::string line;
        for (const LinePiece& piece : pieces)
            line += piece.text;
        return write_plain(out, line);
    }
    for (const LinePiece& piece : pieces) {
        if (piece.colour) {
            RFE_TRY(write_coloured(out, true, piece.text, *piece.colour));
        } else {
            RFE_TRY(write_plain(out, piece.text));
        }
    }
    return IoStatus::success();
}

// Gives, for example, "test result: ok. 3 passed; 0 failed; 1 ignored; 0 measured; 2 filtered
// out", followed by the time if the suite was timed. The verdict comes from tally.succeeded(), not
// from the counts printed here.
IoStatus write_summary(ColourTerminal& out, bool colour_on, const RunTally& tally) {
    RFE_TRY(write_plain(out, "\ntest result: "));
    if (tally.succeeded()) {
        RFE_TRY(write_coloured(out, colour_on, "ok", Colour::Green));
    } else {
        RFE_TRY(write_coloured(out, colour_on, "FAILED", Colour::Red));
    }
    std::string counts = ". " + std::to_string(tally.passed) + " passed; " +
                         std::to_string(tally.failed) + " failed; " +
                         std::to_string(tally.ignored) + " ignored; " +
                         std::to_string(tally.measured) + " measured; " +
                         std::to_string(tally.filtered_out) + " filtered out";
    RFE_TRY(write_plain(out, counts));
    if (tally.suite_time) {
        RFE_TRY(write_plain(out, "; finished in " + run_time_text(*tally.suite_time)));
    }
    return write_plain(out, "\n\n");
}

}  // namespace

// Builds the start of a test's line, up to the place where the result follows. Only a benchmark
// run as such is padded, so that results line up: "add" with a width of 6 gets three spaces. The
// width counts bytes, and a longer name is never cut.
std::string test_name_piece(const TestDescriptor& test, std::size_t name_width,
                            bool run_as_benchmark) {
    std::string name(test.name);
    if (run_as_benchmark && name.size() < name_width)
        name.resize(name_width, ' ');
    // An ignored test does not run, so its mode is left out. Otherwise a test t that expects a
    // panic gives "test t - should panic ... ".
    const std::string_view mode = test.ignore ? std::string_view() : mode_of(test);
    if (mode.empty())
        return "test " + name + " ... ";
    return "test " + name + " - " + std::string(mode) + " ... ";
}

// Opens with a newline to set the run apart. One test gives "running 1 test"; zero and larger
// counts take the plural.
std::string run_start_line(std::size_t test_count, std::optional<std::uint64_t> seed) {
    std::string line =
        "\nrunning " + std::to_string(test_count) + (test_count == 1 ? " test" : " tests");
    if (seed)
        line += " (shuffle seed: " + std::to_string(*seed) + ")";
    return line + "\n";
}

// The 60 seconds are fixed text and nothing is measured here, so the wording relies on the caller
// reporting at that age.
std::string long_running_line(const TestDescriptor& test) {
    return "test " + std::string(test.name) + " has been running for over 60 seconds\n";
}

// ---- Pretty ----

IoStatus PrettyFormatter::begin_run(std::size_t test_count, std::optional<std::uint64_t> seed) {
    return write_plain(out_, run_start_line(test_count, seed));
}

// With parallel tests the name waits for test_finished, since an open line would be mixed with the
// results of others. Otherwise the line is left open here and test_finished completes it.
IoStatus PrettyFormatter::test_started(const TestDescriptor& test) {
    if (settings_.parallel)
        return IoStatus::success();
    return write_plain(
        out_, test_name_piece(test, settings_.name_width, settings_.runs_as_benchmark(test)));
}

IoStatus PrettyFormatter::test_running_long(const TestDescriptor& test) {
    return write_plain(out_, long_running_line(test));
}

// Collects the rest of the line as pieces and writes them together at the end. The captured output
// is not used here; end_run prints it from the tally.
IoStatus PrettyFormatter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                        const std::optional<Duration>& exec_time, std::string_view,
                                        const RunTally&) {
    std::vector<LinePiece> line;
    // Must be the opposite of the condition in test_started, or the name would appear twice or not
    // at all.
    if (settings_.parallel) {
        line.push_back(
            {test_name_piece(test, settings_.name_width, settings_.runs_as_benchmark(test)), {}});
    }
    switch (outcome.kind) {
        case TestOutcome::Passed:
            line.push_back({"ok", Colour::Green});
            break;
        case TestOutcome::Failed:
        case TestOutcome::FailedWithMessage:
            line.push_back({"FAILED", Colour::Red});
            break;
        case TestOutcome::Ignored:
            if (test.ignore_message) {
                line.push_back({"ignored, " + std::string(*test.ignore_message), Colour::Yellow});
            } else {
                line.push_back({"ignored", Colour::Yellow});
            }
            break;
        case TestOutcome::TimeLimitExceeded:
            line.push_back({"FAILED (time limit exceeded)", Colour::Red});
            break;
        case TestOutcome::Benchmarked:
            line.push_back({"bench", Colour::Cyan});
            line.push_back({": " + outcome.message, {}});
            break;
    }
    // The time is shown only when limits are configured and a time was measured; its class against
    // the limits decides the colour alone, not the result.
    if (settings_.time_limits && exec_time) {
        std::string suffix = " <" + test_time_text(*exec_time) + ">";
        switch (classify_time(*settings_.time_limits, test.test_kind, *exec_time)) {
            case TimeClass::Critical:
                line.push_back({std::move(suffix), Colour::Red});
                break;
            case TimeClass::Warning:
                line.push_back({std::move(suffix), Colour::Yellow});
                break;
            case TimeClass::Normal:
                line.push_back({std::move(suffix), {}});
                break;
        }
    }
    line.push_back({"\n", {}});
    return write_line(out_, settings_.colour_on, line);
}

// The writing sits in a lambda so that an early return on a write error leaves only the lambda:
// the verdict from the tally is still returned beside the error.
ReportFormatter::EndResult PrettyFormatter::end_run(const RunTally& tally) {
    const auto run = [&]() -> IoStatus {
        if (tally.show_output)
            RFE_TRY(write_closing_section(out_, tally.successes, "successes"));
        // Both failure sections depend on this count, so tests over the time limit must be
        // included in tally.failed for their section to appear.
        if (tally.failed > 0) {
            if (!tally.failures.empty()) {
                RFE_TRY(write_closing_section(out_, tally.failures, "failures"));
            }
            if (!tally.time_failures.empty()) {
                RFE_TRY(write_closing_section(out_, tally.time_failures,
                                              "failures (time limit exceeded)"));
            }
        }
        return write_summary(out_, settings_.colour_on, tally);
    };
    IoStatus status = run();
    return EndResult{std::move(status), tally.succeeded()};
}

// ---- Terse ----

IoStatus TerseFormatter::begin_run(std::size_t test_count, std::optional<std::uint64_t> seed) {
    // Kept for the progress pieces and for the single-test check in end_run.
    total_ = test_count;
    return write_plain(out_, run_start_line(test_count, seed));
}

IoStatus TerseFormatter::test_started(const TestDescriptor& test) {
    // Only a benchmark run as such gets its name before it runs.
    if (settings_.parallel || !settings_.runs_as_benchmark(test))
        return IoStatus::success();
    return write_plain(out_, test_name_piece(test, settings_.name_width, true));
}

IoStatus TerseFormatter::test_running_long(const TestDescriptor& test) {
    return write_plain(out_, long_running_line(test));
}

// Ends the current row with the count so far, such as " 87/200", and resets the column so that the
// next character starts a new row.
IoStatus TerseFormatter::write_progress() {
    column_ = 0;
    return write_plain(out_,
                       " " + std::to_string(test_count_) + "/" + std::to_string(total_) + "\n");
}

IoStatus TerseFormatter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                       const std::optional<Duration>&, std::string_view,
                                       const RunTally&) {
    const bool colour = settings_.colour_on;
    switch (outcome.kind) {
        case TestOutcome::Passed:
        case TestOutcome::Ignored: {
            if (outcome.kind == TestOutcome::Passed) {
                RFE_TRY(write_coloured(out_, colour, ".", Colour::Green));
            } else {
                RFE_TRY(write_coloured(out_, colour, "i", Colour::Yellow));
            }
            // Counted before the progress piece is written, so that its number includes this test.
            ++test_count_;
            ++column_;
            // 87 characters on a line, then the progress piece.
            if (column_ % 88 == 87)
                RFE_TRY(write_progress());
            return IoStatus::success();
        }
        case TestOutcome::Failed:
        case TestOutcome::FailedWithMessage:
        case TestOutcome::TimeLimitExceeded:
            // Closes a row already begun, so that the failure gets its own line: after 5 of 20
            // tests, " 5/20" comes first. The failing test is counted afterwards and appears in
            // the next progress piece.
            if (column_ != 0)
                RFE_TRY(write_progress());
            ++test_count_;
            RFE_TRY(write_plain(out_, std::string(test.name) + " --- "));
            RFE_TRY(write_coloured(out_, colour, "FAILED", Colour::Red));
            return write_plain(out_, "\n");
        case TestOutcome::Benchmarked:
            // Without parallel tests, test_started has already written the name.
            if (settings_.parallel) {
                RFE_TRY(write_plain(out_, test_name_piece(test, settings_.name_width, true)));
            }
            RFE_TRY(write_coloured(out_, colour, "bench", Colour::Cyan));
            return write_plain(out_, ": " + outcome.message + "\n");
    }
    return IoStatus::success();
}

ReportFormatter::EndResult TerseFormatter::end_run(const RunTally& tally) {
    const auto run = [&]() -> IoStatus {
        if (tally.show_output)
            RFE_TRY(write_closing_section(out_, tally.successes, "successes"));
        if (tally.failed > 0)
            RFE_TRY(write_closing_section(out_, tally.failures, "failures"));
        RFE_TRY(write_summary(out_, settings_.colour_on, tally));
        // A lone ignored test has shown just an "i", which carries no reason, so its message is
        // written after the summary. The size is checked before front() is used.
        if (total_ == 1 && tally.ignores.size() == 1 &&
            tally.ignores.front().descriptor.ignore_message) {
            const auto& ignored = tally.ignores.front().descriptor;
            RFE_TRY(write_plain(out_, "test: " + std::string(ignored.name) + ", ignore_message: " +
                                          std::string(*ignored.ignore_message) + "\n\n"));
        }
        return IoStatus::success();
    };
    IoStatus status = run();
    return EndResult{std::move(status), tally.succeeded()};
}

}  // namespace run_front_end
