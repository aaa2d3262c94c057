/*
 * Tests for the JSON form of the test report, in which every event becomes one object on a line of
 * its own. Each test calls `JsonReportWriter` directly and compares the text a sink received,
 * including the spacing and the order of the keys. Result lines depend on the outcome, the
 * measured time, the captured output and the tally's `show_output`; `end_run` closes the report
 * from the counts in the tally. A failing sink shows that write errors reach the caller.
 */
#include "json_reports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "sink_doubles.h"

namespace run_front_end {
namespace {

using namespace std::string_literals;
using std::chrono::microseconds;

TestDescriptor named(std::string_view name) {
    TestDescriptor test;
    test.name = name;
    return test;
}

// `sink` has to be declared before `writer`, whose initialiser uses it. The text is read back from
// `sink`.
struct JsonReport {
    MemorySink sink;
    JsonReportWriter writer{sink};
};

// Without a seed the key is left out altogether rather than written as null. The second case uses
// the largest 64-bit value, which must appear as an unsigned integer with all its digits.
TEST(JsonReport, RunStartLineCarriesTheSeedOnlyForAShuffledRun) {
    JsonReport plain;
    ASSERT_TRUE(plain.writer.begin_run(3, std::nullopt).ok());
    EXPECT_EQ(plain.sink.text(),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3 }\n");
    JsonReport shuffled;
    ASSERT_TRUE(shuffled.writer.begin_run(0, 18446744073709551615u).ok());
    EXPECT_EQ(shuffled.sink.text(),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0, "
              "\"shuffle_seed\": 18446744073709551615 }\n");
}

// Quotes in a name are escaped so that the line stays valid JSON. In these lines "event" comes
// before "name", whereas result lines have "name" first.
TEST(JsonReport, StartedAndTimeoutLines) {
    JsonReport report;
    ASSERT_TRUE(report.writer.test_started(named("a \"quoted\" name")).ok());
    ASSERT_TRUE(report.writer.test_running_long(named("slow")).ok());
    EXPECT_EQ(
        report.sink.text(),
        "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"a \\\"quoted\\\" name\" }\n"
        "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"slow\" }\n");
}

TEST(JsonReport, ResultLinesByOutcome) {
    TestDescriptor ignored_with_reason = named("skipped");
    // Only the message is set, not the `ignore` flag: the outcome passed to `test_finished`
    // decides the event, and the message is added because it is there.
    ignored_with_reason.ignore_message = "needs a \"live\" service";
    const struct {
        TestDescriptor test;
        TestOutcome outcome;
        std::optional<Duration> exec_time;
        std::string output;
        bool show_output;
        std::string expected;
    } cases[] = {
        {named("t"), TestOutcome::Passed, std::nullopt, "", false,
         R"({ "type": "test", "name": "t", "event": "ok" })"},
        // A passing test's output only with --show-output.
        {named("t"), TestOutcome::Passed, std::nullopt, "said\n", false,
         R"({ "type": "test", "name": "t", "event": "ok" })"},
        {named("t"), TestOutcome::Passed, std::nullopt, "said\n", true,
         R"({ "type": "test", "name": "t", "event": "ok", "stdout": "said\n" })"},
        // The time comes between the event and the output.
        {named("t"), TestOutcome::Failed, microseconds(1500), "report 'x'\n", false,
         R"({ "type": "test", "name": "t", "event": "failed", "exec_time": 0.0015, "stdout": "report 'x'\n" })"},
        {named("t"), TestOutcome::Failed, std::nullopt, "", false,
         R"({ "type": "test", "name": "t", "event": "failed" })"},
        {named("t"),
         {TestOutcome::FailedWithMessage, "did not \"panic\""},
         std::nullopt,
         "",
         false,
         R"({ "type": "test", "name": "t", "event": "failed", "message": "did not \"panic\"" })"},
        {named("t"), TestOutcome::TimeLimitExceeded, std::chrono::seconds(2), "ignored output",
         true,
         R"({ "type": "test", "name": "t", "event": "failed", "exec_time": 2, "stdout": "ignored output", "reason": "time limit exceeded" })"},
        {named("t"), TestOutcome::Ignored, std::nullopt, "", false,
         R"({ "type": "test", "name": "t", "event": "ignored" })"},
        {ignored_with_reason, TestOutcome::Ignored, std::nullopt, "", false,
         R"({ "type": "test", "name": "skipped", "event": "ignored", "message": "needs a \"live\" service" })"},
        // Output that is not valid UTF-8 is decoded with replacements, control bytes escaped.
        {named("t"), TestOutcome::Failed, std::nullopt, "\x1b[0m\xff\0"s, false,
         "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\", \"stdout\": "
         "\"\\u001b[0m\xEF\xBF\xBD\\u0000\" }"},
    };
    // The expected strings are mostly raw literals, so a `\n` in them is the two-character JSON
    // escape and the real line end is added below. Times are in seconds: 1500 microseconds give
    // 0.0015 and two seconds give a bare 2. Output of a failed test is written even without
    // `show_output`, but empty output gives no key.
    for (const auto& c : cases) {
        JsonReport report;
        RunTally tally;
        tally.show_output = c.show_output;
        ASSERT_TRUE(
            report.writer.test_finished(c.test, c.outcome, c.exec_time, c.output, tally).ok());
        EXPECT_EQ(report.sink.text(), c.expected + "\n");
    }
}

// Benchmarks have a line type of their own, without an event. The outcome's message "summary", the
// output "out" and the figure 9000 appear in neither line.
TEST(JsonReport, BenchLineWithAndWithoutThroughput) {
    TestOutcome measured(TestOutcome::Benchmarked, "summary");
    measured.figures = BenchmarkFigures{1234.5, 56.25, 9000, 0};
    JsonReport report;
    RunTally tally;
    ASSERT_TRUE(report.writer.test_finished(named("b"), measured, std::nullopt, "out", tally).ok());
    // The throughput key is written only once this figure is set; the first line, with the figure
    // still at zero, has none.
    measured.figures.mib_per_second = 95;
    ASSERT_TRUE(report.writer.test_finished(named("b"), measured, std::nullopt, "", tally).ok());
    EXPECT_EQ(report.sink.text(),
              "{ \"type\": \"bench\", \"name\": \"b\", \"median\": 1234.5, \"deviation\": 56.25 }\n"
              "{ \"type\": \"bench\", \"name\": \"b\", \"median\": 1234.5, \"deviation\": 56.25, "
              "\"mib_per_second\": 95 }\n");
}

TEST(JsonReport, ClosingLineTellsWhetherTheRunSucceeded) {
    RunTally tally;
    tally.passed = 2;
    tally.ignored = 1;
    tally.measured = 4;
    tally.filtered_out = 5;
    // Ten microseconds must be written as the decimal 0.00001, not in exponent form.
    tally.suite_time = microseconds(10);
    JsonReport passing;
    const ReportFormatter::EndResult ok = passing.writer.end_run(tally);
    ASSERT_TRUE(ok.status.ok());
    EXPECT_TRUE(ok.success);
    EXPECT_EQ(
        passing.sink.text(),
        "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 2, \"failed\": 0, \"ignored\": 1, "
        "\"measured\": 4, \"filtered_out\": 5, \"exec_time\": 0.00001 }\n");
    // The same tally with one failure changes both the event and `success`, although two tests
    // still passed.
    tally.failed = 1;
    JsonReport failing;
    const ReportFormatter::EndResult failed = failing.writer.end_run(tally);
    EXPECT_FALSE(failed.success);
    EXPECT_NE(failing.sink.text().find("\"event\": \"failed\", \"passed\": 2, \"failed\": 1"),
              std::string::npos);
}

// `end_run` first writes an ignored line for every entry in `not_run`, with its reason as the
// message, and then the closing line. The closing count adds these to `ignored`: 1 + 1 = 2.
TEST(JsonReport, TestsAFaultLeftUnfinishedAreIgnoredLinesCountedBeforeTheClosingLine) {
    RunTally tally;
    tally.failed = 1;
    tally.ignored = 1;
    tally.not_run.push_back({named("later"), "the run ended before this test started"});
    JsonReport report;
    static_cast<void>(report.writer.end_run(tally));
    // Takes the first line including its line end. If there were no line end, `npos + 1` would
    // wrap to 0 and the comparison would fail on an empty string.
    EXPECT_EQ(report.sink.text().substr(0, report.sink.text().find('\n') + 1),
              "{ \"type\": \"test\", \"name\": \"later\", \"event\": \"ignored\", \"message\": "
              "\"the run ended before this test started\" }\n");
    EXPECT_NE(report.sink.text().find("\"failed\": 1, \"ignored\": 2,"), std::string::npos);
}

TEST(JsonReport, EveryLineIsOneWriteAndAFailedWriteIsReturned) {
    // Lets one write through and refuses the next. The first line therefore arrives whole only if
    // the object and its line end go out in a single write.
    FailingSink sink(1);
    JsonReportWriter writer(sink);
    ASSERT_TRUE(writer.test_started(named("first")).ok());
    EXPECT_EQ(sink.writes(), 1u);
    const IoStatus failed = writer.test_started(named("second"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().description, "No space left on device (os error 28)");
    RunTally tally;
    // The sink refuses this write too, and the error comes back in `status`. The text below still
    // holds just the first line, with no fragment of the later ones.
    const ReportFormatter::EndResult end = writer.end_run(tally);
    EXPECT_FALSE(end.status.ok());
    EXPECT_EQ(sink.text(), "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"first\" }\n");
}

}  // namespace
}  // namespace run_front_end
