/*
 * Turns the events of a run into JSON lines: a suite line at the start, lines as tests start, run
 * long and finish, and a closing suite line with the counts. Each event method builds its line in
 * a string with the append helpers, then hands it to write_line, which writes and flushes it. No
 * counts are kept between events, so the closing line takes its numbers wholly from the tally
 * passed to end_run.
 */
#include "json_reports.h"

#include <string>

#include "decimal_text.h"
#include "json_text.h"

namespace run_front_end {
namespace {

// ", \"{member}\": \"{text}\"" with the text as a JSON string's content.
void append_string_member(std::string& line, std::string_view member, std::string_view text) {
    // The leading comma means that the object must already hold a member, so callers start the
    // line with "type". The member name goes in as it is; only the text is escaped.
    line.append(", \"");
    line.append(member);
    line.append("\": \"");
    line.append(json_string_content(text));
    line.push_back('"');
}

// The number is written without quotes and unchecked, so it must already be valid JSON, such as
// "12" from std::to_string.
void append_number_member(std::string& line, std::string_view member, std::string_view number) {
    line.append(", \"");
    line.append(member);
    line.append("\": ");
    line.append(number);
}

// A test over its time limit shares the "failed" event and is told apart by the "reason" member.
// Benchmarked does not reach this switch, because test_finished writes those results with
// bench_line first.
std::string_view event_of(TestOutcome::Kind kind) {
    switch (kind) {
        case TestOutcome::Passed:
            return "ok";
        case TestOutcome::Ignored:
            return "ignored";
        case TestOutcome::Failed:
        case TestOutcome::FailedWithMessage:
        case TestOutcome::TimeLimitExceeded:
        case TestOutcome::Benchmarked:
            break;
    }
    return "failed";
}

std::string bench_line(const TestDescriptor& test, const BenchmarkFigures& figures) {
    std::string line = "{ \"type\": \"bench\", \"name\": \"";
    line.append(json_string_content(test.name));
    line.push_back('"');
    append_number_member(line, "median", shortest_decimal(figures.median_ns));
    append_number_member(line, "deviation", shortest_decimal(figures.deviation_ns));
    // A throughput of zero leaves the member out instead of reporting 0.
    if (figures.mib_per_second != 0)
        append_number_member(line, "mib_per_second", std::to_string(figures.mib_per_second));
    line.append(" }\n");
    return line;
}

}  // namespace

IoStatus JsonReportWriter::write_line(std::string_view line) {
    RFE_TRY(out_.write(line));
    return out_.flush();
}

IoStatus JsonReportWriter::begin_run(std::size_t test_count, std::optional<std::uint64_t> seed) {
    std::string line = "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": ";
    line.append(std::to_string(test_count));
    // The check is on presence, not value, so a seed of 0 is still reported.
    if (seed)
        append_number_member(line, "shuffle_seed", std::to_string(*seed));
    line.append(" }\n");
    return write_line(line);
}

IoStatus JsonReportWriter::test_started(const TestDescriptor& test) {
    std::string line = "{ \"type\": \"test\", \"event\": \"started\"";
    append_string_member(line, "name", test.name);
    line.append(" }\n");
    return write_line(line);
}

IoStatus JsonReportWriter::test_running_long(const TestDescriptor& test) {
    std::string line = "{ \"type\": \"test\", \"event\": \"timeout\"";
    append_string_member(line, "name", test.name);
    line.append(" }\n");
    return write_line(line);
}

IoStatus JsonReportWriter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                         const std::optional<Duration>& exec_time,
                                         std::string_view captured_output, const RunTally& tally) {
    // Benchmarks leave here, so their line carries neither an execution time nor captured output.
    if (outcome.kind == TestOutcome::Benchmarked)
        return write_line(bench_line(test, outcome.figures));

    std::string line = "{ \"type\": \"test\"";
    append_string_member(line, "name", test.name);
    append_string_member(line, "event", event_of(outcome.kind));
    if (exec_time)
        append_number_member(line, "exec_time", seconds_decimal(*exec_time));
    // A passed test shows its output only with show_output; any other kind that gets here, ignored
    // ones included, shows it whenever there is some.
    if (!captured_output.empty() && (tally.show_output || outcome.kind != TestOutcome::Passed))
        append_string_member(line, "stdout", captured_output);
    // At most one explaining member follows. A plain Failed gets none, since it carries no reason.
    if (outcome.kind == TestOutcome::FailedWithMessage) {
        append_string_member(line, "message", outcome.message);
    } else if (outcome.kind == TestOutcome::TimeLimitExceeded) {
        append_string_member(line, "reason", "time limit exceeded");
    } else if (outcome.kind == TestOutcome::Ignored && test.ignore_message) {
        append_string_member(line, "message", *test.ignore_message);
    }
    line.append(" }\n");
    return write_line(line);
}

ReportFormatter::EndResult JsonReportWriter::end_run(const RunTally& tally) {
    // The tests a fault left unfinished, each as ignored with why, so that the suite's counts
    // add up to the tests it started with.
    for (const UnfinishedTest& test : tally.not_run) {
        std::string line = "{ \"type\": \"test\"";
        append_string_member(line, "name", test.descriptor.name);
        append_string_member(line, "event", "ignored");
        append_string_member(line, "message", test.reason);
        line.append(" }\n");
        // A failed write ends the report without the closing line, and success is false even when
        // no test failed.
        if (IoStatus status = write_line(line); !status.ok())
            return EndResult{std::move(status), false};
    }
    std::string line = "{ \"type\": \"suite\"";
    append_string_member(line, "event", tally.succeeded() ? "ok" : "failed");
    append_number_member(line, "passed", std::to_string(tally.passed));
    append_number_member(line, "failed", std::to_string(tally.failed));
    // Unfinished tests are in no count of the tally, so they are added here: 2 ignored and 3
    // unfinished give 5.
    append_number_member(line, "ignored", std::to_string(tally.ignored + tally.not_run.size()));
    append_number_member(line, "measured", std::to_string(tally.measured));
    append_number_member(line, "filtered_out", std::to_string(tally.filtered_out));
    if (tally.suite_time)
        append_number_member(line, "exec_time", seconds_decimal(*tally.suite_time));
    line.append(" }\n");
    // Success comes from the tally alone, so a failed write of this line shows only in the status;
    // a caller has to look at both.
    return EndResult{write_line(line), tally.succeeded()};
}

}  // namespace run_front_end
