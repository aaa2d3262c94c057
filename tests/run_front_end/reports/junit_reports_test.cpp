/*
 * Pins the names and the exact text of the JUnit report. Some tests call junit_names with a name
 * and a kind; the others drive a JunitReportWriter over a sink double and look at the sink's text.
 * The writer keeps what test_finished gives it and writes it in end_run, so the sink holds at most
 * the header until then. The counts in the report come from the RunTally passed to end_run, which
 * the tests fill by hand.
 */
#include "junit_reports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "run_front_end/failure_stop.h"
#include "sink_doubles.h"

namespace run_front_end {
namespace {

TestDescriptor test_of(std::string_view name, TestKind kind) {
    TestDescriptor test;
    test.name = name;
    test.test_kind = kind;
    return test;
}

// The expected pair is the class name, then the test name. Integration and Unknown keep the whole
// name under a fixed class, Unit splits at the last "::" before a closing type list, and Doc
// splits at " - " and trims both parts.
TEST(JunitNames, ByTestKind) {
    using Names = std::pair<std::string, std::string>;
    // In "x:::::y" the scan from the left takes two separators, so the last split leaves "x::" and
    // ":y". A search from the right would give "x:::" and "y" instead.
    const struct {
        std::string_view name;
        TestKind kind;
        Names expected;
    } cases[] = {
        {"dashboard_refresh_ui", TestKind::Integration, {"integration", "dashboard_refresh_ui"}},
        {"a::b", TestKind::Integration, {"integration", "a::b"}},
        {"x - y", TestKind::Unknown, {"unknown", "x - y"}},
        {"card::refresh::keeps", TestKind::Unit, {"card::refresh", "keeps"}},
        {"card::keeps", TestKind::Unit, {"card", "keeps"}},
        {"top_level", TestKind::Unit, {std::string(kTopLevelUnitClass), "top_level"}},
        {"::leading", TestKind::Unit, {"", "leading"}},
        // Separators are found from the left: a third colon belongs to the part after.
        {"x:::y", TestKind::Unit, {"x", ":y"}},
        {"x:::::y", TestKind::Unit, {"x::", ":y"}},
        {"trailing::", TestKind::Unit, {"trailing", ""}},
        // A typed test's types stay with its name, whatever "::" they hold.
        {"group::name<std::string>", TestKind::Unit, {"group", "name<std::string>"}},
        {"name<std::map<int, std::string>>",
         TestKind::Unit,
         {std::string(kTopLevelUnitClass), "name<std::map<int, std::string>>"}},
        {"Shelf::grows<std::vector<int>>", TestKind::Unit, {"Shelf", "grows<std::vector<int>>"}},
        // Only a closed list at the end is one: elsewhere "<" and ">" are plain characters.
        {"rows::a<b::c", TestKind::Unit, {"rows::a<b", "c"}},
        {"rows::a::b>", TestKind::Unit, {"rows::a", "b>"}},
        {"src/lib.md - refresh (line 3)", TestKind::Doc, {"src/lib.md", "refresh (line 3)"}},
        {"  spaced   -   out\t", TestKind::Doc, {"spaced", "out"}},
        {" - ", TestKind::Doc, {"", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(junit_names(test_of(c.name, c.kind)), c.expected) << c.name;
    }
}

// A doc name must hold " - " exactly once. The three names have none, two, and a dash without
// blanks, which does not count as a separator.
TEST(JunitNames, DocNameWithoutExactlyOneSeparatorIsAnInternalFault) {
    for (const std::string_view name : {"no separator", "one - two - three", "tight-dash"}) {
        // Returning normally is the failure here. An exception of another type is not caught, so
        // it would end the test before the remaining names are tried.
        try {
            static_cast<void>(junit_names(test_of(name, TestKind::Doc)));
            ADD_FAILURE() << "no failure for " << name;
        } catch (const FailureStop& stop) {
            // Only the offending name is required in the message; its wording is left free.
            EXPECT_NE(stop.message.find(std::string(name)), std::string::npos) << stop.message;
        }
    }
}

// No newline follows the declaration, because the report's single newline comes after the closing
// testsuites tag.
constexpr std::string_view kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

TEST(JunitReport, HeaderFirstThenTheWholeDocumentOnOneLineAtTheEnd) {
    MemorySink sink;
    JunitReportWriter writer(sink);
    // Neither argument shows in the report: the header is fixed, and the later tests="6" is the
    // tally's total.
    ASSERT_TRUE(writer.begin_run(5, 7u).ok());
    EXPECT_EQ(sink.text(), kHeader);

    RunTally tally;
    tally.total = 6;
    tally.failed = 3;
    tally.ignored = 1;
    // An ASSERT in a lambda returns from the lambda alone, so a failed call ends this one result
    // and the test goes on. The started and running-long events must succeed without writing
    // anything.
    const auto finish = [&](std::string_view name, TestOutcome outcome,
                            std::optional<Duration> time, std::string_view output) {
        ASSERT_TRUE(writer.test_started(test_of(name, TestKind::Integration)).ok());
        ASSERT_TRUE(writer.test_running_long(test_of(name, TestKind::Integration)).ok());
        ASSERT_TRUE(
            writer.test_finished(test_of(name, TestKind::Integration), outcome, time, output, tally)
                .ok());
    };
    finish("pass", TestOutcome::Passed, std::chrono::milliseconds(1500), "quiet\n");
    // The newline in the output would break the single line, so the CDATA section is closed,
    // "&#xA;" is written outside it, and a new section is opened.
    finish("fail", TestOutcome::Failed, std::nullopt, "report\n");
    // An ignored test gets no testcase element; it shows only in skipped="1".
    finish("skip", TestOutcome::Ignored, std::nullopt, "");
    // In the message attribute the quotes, "&", "<" and the newline are escaped, while ">" stays
    // as it is.
    finish("msg", {TestOutcome::FailedWithMessage, "a \"b\" & <c>\nd"}, std::nullopt, "");
    // A timeout counts among the three failures, but its output is left out, unlike that of the
    // plain failure above.
    finish("slow", TestOutcome::TimeLimitExceeded, std::chrono::seconds(2), "not shown");
    // The time of a benchmark comes from its figures, as the time argument is empty: 1500 ns is
    // 0.0000015 s, written without an exponent.
    TestOutcome measured(TestOutcome::Benchmarked, "summary");
    measured.figures.total_ns = 1500;
    finish("bench", measured, std::nullopt, "");
    EXPECT_EQ(sink.text(), kHeader);

    const ReportFormatter::EndResult end = writer.end_run(tally);
    ASSERT_TRUE(end.status.ok());
    // Every write went through, so the status is ok; the run is still no success because the tally
    // holds failures.
    EXPECT_FALSE(end.success);
    EXPECT_EQ(sink.text(),
              std::string(kHeader) +
                  "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" "
                  "failures=\"3\" tests=\"6\" skipped=\"1\" >"
                  "<testcase classname=\"integration\" name=\"pass\" time=\"1.5\"/>"
                  "<testcase classname=\"integration\" name=\"fail\" time=\"0\">"
                  "<failure type=\"assert\"/><system-out><![CDATA[report]]>&#xA;<![CDATA[]]>"
                  "</system-out></testcase>"
                  "<testcase classname=\"integration\" name=\"msg\" time=\"0\">"
                  "<failure message=\"a &quot;b&quot; &amp; &lt;c>&#xA;d\" type=\"assert\"/>"
                  "</testcase>"
                  "<testcase classname=\"integration\" name=\"slow\" time=\"2\">"
                  "<failure type=\"timeout\"/></testcase>"
                  "<testcase classname=\"benchmark::integration\" name=\"bench\" "
                  "time=\"0.0000015\" />"
                  "<system-out/><system-err/></testsuite></testsuites>\n");
}

TEST(JunitReport, TestsAFaultLeftUnfinishedAreListedAsSkippedAndCounted) {
    MemorySink sink;
    JunitReportWriter writer(sink);
    RunTally tally;
    tally.total = 3;
    tally.failed = 1;
    tally.ignored = 1;
    ASSERT_TRUE(writer
                    .test_finished(test_of("crashed", TestKind::Unknown),
                                   {TestOutcome::FailedWithMessage, "crashed: SIGSEGV"},
                                   std::nullopt, "", tally)
                    .ok());
    // The tally's total of 3 already includes this test, so tests="3" stays, while skipped becomes
    // 1 ignored + 1 not run = 2.
    tally.not_run.push_back({test_of("later", TestKind::Unknown), "ended \"early\" & <why>"});
    static_cast<void>(writer.end_run(tally));
    EXPECT_NE(sink.text().find("failures=\"1\" tests=\"3\" skipped=\"2\" >"), std::string::npos)
        << sink.text();
    EXPECT_NE(sink.text().find("<testcase classname=\"unknown\" name=\"later\" time=\"0\">"
                               "<skipped message=\"ended &quot;early&quot; &amp; &lt;why>\"/>"
                               "</testcase><system-out/>"),
              std::string::npos)
        << sink.text();
}

TEST(JunitReport, PassingOutputOnlyWithShowOutputAndResultsClearedAfterTheEnd) {
    MemorySink sink;
    JunitReportWriter writer(sink);
    RunTally tally;
    tally.total = 1;
    tally.show_output = true;
    ASSERT_TRUE(writer
                    .test_finished(test_of("p", TestKind::Unknown), TestOutcome::Passed,
                                   std::nullopt, "said", tally)
                    .ok());
    const ReportFormatter::EndResult end = writer.end_run(tally);
    EXPECT_TRUE(end.success);
    EXPECT_NE(sink.text().find("<testcase classname=\"unknown\" name=\"p\" time=\"0\">"
                               "<system-out><![CDATA[said]]></system-out></testcase>"),
              std::string::npos);

    // A fresh writer and sink repeat the same result with show_output off, so the flag in the
    // tally is the one difference between the two reports.
    MemorySink again;
    JunitReportWriter second(again);
    tally.show_output = false;
    ASSERT_TRUE(second
                    .test_finished(test_of("p", TestKind::Unknown), TestOutcome::Passed,
                                   std::nullopt, "said", tally)
                    .ok());
    static_cast<void>(second.end_run(tally));
    EXPECT_NE(again.text().find("name=\"p\" time=\"0\"/>"), std::string::npos);
    // The list is empty after the end: a second end writes no test case.
    static_cast<void>(second.end_run(tally));
    // First and last position agree only if the text of both ends holds one test case; the check
    // above rules out that there is none.
    EXPECT_EQ(again.text().rfind("<testcase"), again.text().find("<testcase"));
}

TEST(JunitReport, AFailedWriteIsReturnedAndLeavesOnlyTheHeader) {
    // The sink accepts one write, which the header uses up. The next one, made by end_run, fails
    // even though there are no results to report.
    FailingSink sink(1);
    JunitReportWriter writer(sink);
    ASSERT_TRUE(writer.begin_run(1, std::nullopt).ok());
    RunTally tally;
    const ReportFormatter::EndResult end = writer.end_run(tally);
    ASSERT_FALSE(end.status.ok());
    EXPECT_EQ(end.status.error().description, "No space left on device (os error 28)");
    EXPECT_EQ(sink.text(), kHeader);
}

}  // namespace
}  // namespace run_front_end
