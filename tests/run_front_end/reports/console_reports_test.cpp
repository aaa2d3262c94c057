/*
 * Tests for the two console formatters, pretty and terse, which turn run events into text on a
 * terminal. A case sends events in run order (`begin_run`, `test_started`, `test_finished`, then
 * `end_run` with a filled `RunTally`) and compares the complete text or a chosen part of it. Plain
 * text is collected through a `PlainTerminal` over a `MemorySink`; where colour changes, flushes
 * or failing calls matter, `RecordingTerminal` stands in as the terminal. The last two tests
 * replay operations with a failure placed at successive calls or writes and check that output
 * stops there.
 */
#include "console_reports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output_sink.h"
#include "sink_doubles.h"
#include "terminal_colour.h"
#include "utf8.h"

namespace run_front_end {
namespace {

using std::chrono::milliseconds;

// Records everything a formatter does to its terminal as one marked-up text: colour changes
// as <green> ... </>, flushes as |, written bytes as they are. Optionally the call with a
// given index (writes, colour changes and flushes counted alike) fails, and every call after
// it is counted.
class RecordingTerminal final : public ColourTerminal {
  public:
    RecordingTerminal() = default;
    // `fail_at` is a zero-based index over all calls since construction, so 0 makes the very first
    // call fail. The default constructor leaves it empty, and then no call fails.
    explicit RecordingTerminal(std::size_t fail_at) : fail_at_(fail_at) {}

    IoStatus write(std::string_view bytes) override {
        return record([&] { marked_.append(bytes); });
    }
    IoStatus flush() override {
        return record([&] { marked_ += '|'; });
    }
    ColourResult set_foreground(Colour colour) override {
        // The second member is true even when the recorded call fails, so a failure shows only in
        // the status.
        return {record([&] { marked_ += "<" + colour_name(colour) + ">"; }), true};
    }
    ColourResult reset_colour() override {
        return {record([&] { marked_ += "</>"; }), true};
    }

    const std::string& marked() const { return marked_; }
    std::size_t calls() const { return calls_; }
    // Stays 0 as long as the formatter stops at the failed call. The failed call itself is not
    // counted, only those with a higher index.
    std::size_t calls_after_failure() const { return calls_after_failure_; }

  private:
    static std::string colour_name(Colour colour) {
        switch (colour) {
            case Colour::Green:
                return "green";
            case Colour::Red:
                return "red";
            case Colour::Yellow:
                return "yellow";
            case Colour::Cyan:
                return "cyan";
            default:
                // Any other colour is printed by its number, so an unexpected one shows up as a
                // readable mismatch in the marked-up text.
                return "colour " + std::to_string(static_cast<int>(colour));
        }
    }

    // All four terminal operations pass through here, which gives them one shared numbering. The
    // effect runs only on success, so `marked_` keeps exactly what was done before the failure.
    IoStatus record(const std::function<void()>& effect) {
        const std::size_t index = calls_++;
        // With `fail_at_` 2, indices 0 and 1 succeed, 2 fails without being counted here, and 3
        // fails and raises the counter to 1.
        if (fail_at_ && index > *fail_at_)
            ++calls_after_failure_;
        // The comparison is `>=`, so the terminal stays broken after the first failure instead of
        // recovering on the next call.
        if (fail_at_ && index >= *fail_at_)
            return IoError{IoError::Kind::Os, "Broken pipe (os error 32)"};
        effect();
        return IoStatus::success();
    }

    // An optional rather than a plain number because 0 is a valid index to fail at.
    std::optional<std::size_t> fail_at_;
    std::string marked_;
    std::size_t calls_ = 0;
    std::size_t calls_after_failure_ = 0;
};

TestDescriptor named(std::string_view name) {
    TestDescriptor test;
    test.name = name;
    return test;
}

// Sets both the flag and the message. Tests that need an ignored test without a message set
// `ignore` themselves.
TestDescriptor ignored_with(std::string_view name, std::string_view message) {
    TestDescriptor test = named(name);
    test.ignore = true;
    test.ignore_message = message;
    return test;
}

// The message defaults to empty, which suits the kinds that carry no text. `FailedWithMessage` and
// `Benchmarked` are the ones given text in these tests.
TestOutcome outcome(TestOutcome::Kind kind, std::string message = {}) {
    return TestOutcome{kind, std::move(message)};
}

// Colour off, serial unless asked otherwise. Without `time_limits` the pretty format writes no
// time suffix, even for a measured test.
ConsoleReportSettings settings(bool parallel = false,
                               std::optional<TimeLimits> time_limits = std::nullopt) {
    return ConsoleReportSettings{false, parallel, 0, std::move(time_limits)};
}

// Colour on and always serial, so a finished test adds only its outcome: the name piece belongs to
// `test_started`, which the colour tests leave out.
ConsoleReportSettings coloured(std::optional<TimeLimits> time_limits = std::nullopt) {
    return ConsoleReportSettings{true, false, 0, std::move(time_limits)};
}

// A formatter of either kind writing into memory without colour.
struct PlainReport {
    // The order of the members matters: `terminal` is initialised from `sink`, and `formatter` is
    // built on `terminal`. Being declared last, the formatter is also destroyed first, while the
    // other two still exist.
    MemorySink sink;
    PlainTerminal terminal{sink};
    std::unique_ptr<ReportFormatter> formatter;

    PlainReport(bool terse, ConsoleReportSettings report_settings) {
        if (terse) {
            formatter = std::make_unique<TerseFormatter>(terminal, std::move(report_settings));
        } else {
            formatter = std::make_unique<PrettyFormatter>(terminal, std::move(report_settings));
        }
    }
    const std::string& text() const { return sink.text(); }
    // Passes no captured output and an empty tally, which is enough for the single-result lines
    // checked through it.
    void finish(const TestDescriptor& test, const TestOutcome& result,
                std::optional<Duration> exec_time = std::nullopt) {
        // A fatal assertion leaves only this helper, not the calling test, which carries on and
        // then usually fails on its text comparison as well.
        ASSERT_TRUE(formatter->test_finished(test, result, exec_time, {}, RunTally{}).ok());
    }
};

// Frames the counts with the blank line before and after them that both formats write. The word at
// the start of `counts` ("ok." or "FAILED.") is part of the argument.
std::string summary(std::string_view counts) {
    return "\ntest result: " + std::string(counts) + "\n\n";
}

// Only a count of exactly 1 takes the singular, so 0 reads "0 tests". A seed is appended in
// brackets before the line end, and the largest 64-bit value must come out unsigned and in full.
TEST(ConsoleReports, RunStartLineCountsTestsAndShowsTheSeed) {
    struct Case {
        std::size_t count;
        std::optional<std::uint64_t> seed;
        std::string expected;
    };
    const Case cases[] = {
        {1, std::nullopt, "\nrunning 1 test\n"},
        {0, std::nullopt, "\nrunning 0 tests\n"},
        {3, std::nullopt, "\nrunning 3 tests\n"},
        {3, 42, "\nrunning 3 tests (shuffle seed: 42)\n"},
        {1, 18446744073709551615ULL, "\nrunning 1 test (shuffle seed: 18446744073709551615)\n"},
    };
    // Both formats must write the same start line, so the cases run once for each.
    for (const bool terse : {false, true}) {
        for (const Case& c : cases) {
            PlainReport report(terse, settings());
            ASSERT_TRUE(report.formatter->begin_run(c.count, c.seed).ok());
            EXPECT_EQ(report.text(), c.expected) << "terse " << terse << ", count " << c.count;
        }
    }
}

// In serial mode the line is written in two halves: `test_started` leaves it open after "... ",
// and `test_finished` adds the word and the line end. The two calls must therefore alternate per
// test for the lines to come out whole.
TEST(ConsoleReports, PrettySerialWritesTheNameBeforeTheTestRuns) {
    PlainReport report(false, settings(false));
    ASSERT_TRUE(report.formatter->test_started(named("alpha")).ok());
    EXPECT_EQ(report.text(), "test alpha ... ");
    report.finish(named("alpha"), outcome(TestOutcome::Passed));
    ASSERT_TRUE(report.formatter->test_started(named("beta")).ok());
    report.finish(named("beta"), outcome(TestOutcome::Failed));
    EXPECT_EQ(report.text(), "test alpha ... ok\ntest beta ... FAILED\n");
}

// With several tests in flight an open line would get mixed up, so `test_started` writes nothing
// and `test_finished` writes name and outcome together. The lines follow the order of finishing:
// beta started second but comes first.
TEST(ConsoleReports, PrettyParallelWritesTheWholeLineWhenTheTestFinishes) {
    PlainReport report(false, settings(true));
    ASSERT_TRUE(report.formatter->test_started(named("alpha")).ok());
    ASSERT_TRUE(report.formatter->test_started(named("beta")).ok());
    EXPECT_EQ(report.text(), "");
    report.finish(named("beta"), outcome(TestOutcome::Passed));
    report.finish(named("alpha"), outcome(TestOutcome::Failed));
    EXPECT_EQ(report.text(), "test beta ... ok\ntest alpha ... FAILED\n");
}

// The name piece can carry one mode note at most. The cases pin down which note wins when several
// flags are set: should panic, then compile fail, then compile only.
TEST(ConsoleReports, NamePieceShowsTheModeOfATestThatRuns) {
    // Starts from a plain test called "t" and applies one change, so a case lists only the flags
    // that matter to it.
    const auto with = [](const std::function<void(TestDescriptor&)>& change) {
        TestDescriptor test = named("t");
        change(test);
        return test;
    };
    struct Case {
        const char* what;
        TestDescriptor test;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", named("t"), "test t ... "},
        {"expected failure", with([](TestDescriptor& t) {
             t.should_panic = {FailureExpectation::Expected, {}};
         }),
         "test t - should panic ... "},
        {"expected failure with text", with([](TestDescriptor& t) {
             // The expected text "boom" does not appear in the note; both forms of expected
             // failure read the same.
             t.should_panic = {FailureExpectation::ExpectedWithText, "boom"};
         }),
         "test t - should panic ... "},
        {"compile fail", with([](TestDescriptor& t) { t.compile_fail = true; }),
         "test t - compile fail ... "},
        {"compile only", with([](TestDescriptor& t) { t.no_run = true; }), "test t - compile ... "},
        {"should panic wins over compile fail", with([](TestDescriptor& t) {
             t.should_panic = {FailureExpectation::Expected, {}};
             t.compile_fail = true;
             t.no_run = true;
         }),
         "test t - should panic ... "},
        {"compile fail wins over compile only", with([](TestDescriptor& t) {
             t.compile_fail = true;
             t.no_run = true;
         }),
         "test t - compile fail ... "},
        {"ignored shows no mode", with([](TestDescriptor& t) {
             // An ignored test never runs, so its name piece stays bare even though a failure is
             // expected of it.
             t.ignore = true;
             t.should_panic = {FailureExpectation::Expected, {}};
         }),
         "test t ... "},
    };
    for (const Case& c : cases) {
        // The same piece is written by different calls in the two modes: by `test_started` in
        // serial and by `test_finished` in parallel. Checking both keeps the two paths from
        // drifting apart; the parallel one also ends the line with "ok".
        PlainReport serial(false, settings(false));
        ASSERT_TRUE(serial.formatter->test_started(c.test).ok());
        EXPECT_EQ(serial.text(), c.expected) << c.what;

        PlainReport parallel(false, settings(true));
        parallel.finish(c.test, outcome(TestOutcome::Passed));
        EXPECT_EQ(parallel.text(), c.expected + "ok\n") << c.what;
    }
}

// A width of 20 must have no effect on the line of an ordinary test: "t" is followed directly by "
// ... " with no padding.
TEST(ConsoleReports, NamesAreNotFilledForTests) {
    ConsoleReportSettings wide = settings(false);
    wide.name_width = 20;
    PlainReport report(false, wide);
    ASSERT_TRUE(report.formatter->test_started(named("t")).ok());
    EXPECT_EQ(report.text(), "test t ... ");
}

// The marked-up text also fixes the order of calls. A coloured word is set, written, reset and
// then flushed, and the line end is a separate write with its own flush, hence "</>|\n|".
TEST(ConsoleReports, PrettyOutcomeWordsAndTheirColours) {
    struct Case {
        TestDescriptor test;
        TestOutcome result;
        std::string expected;
    };
    // Only some details reach the line. The message "why" of a failed test is left out here, while
    // an ignore message follows "ignored, " inside the colour and benchmark figures follow the
    // word outside it.
    const Case cases[] = {
        {named("t"), outcome(TestOutcome::Passed), "<green>ok</>|\n|"},
        {named("t"), outcome(TestOutcome::Failed), "<red>FAILED</>|\n|"},
        {named("t"), outcome(TestOutcome::FailedWithMessage, "why"), "<red>FAILED</>|\n|"},
        {named("t"), outcome(TestOutcome::TimeLimitExceeded),
         "<red>FAILED (time limit exceeded)</>|\n|"},
        {named("t"), outcome(TestOutcome::Ignored), "<yellow>ignored</>|\n|"},
        {ignored_with("t", "needs a network"), outcome(TestOutcome::Ignored),
         "<yellow>ignored, needs a network</>|\n|"},
        {named("t"), outcome(TestOutcome::Benchmarked, "12 ns/iter"),
         "<cyan>bench</>|: 12 ns/iter|\n|"},
    };
    for (const Case& c : cases) {
        RecordingTerminal terminal;
        PrettyFormatter formatter(terminal, coloured());
        ASSERT_TRUE(formatter.test_finished(c.test, c.result, std::nullopt, {}, RunTally{}).ok());
        EXPECT_EQ(terminal.marked(), c.expected);
    }
}

TEST(ConsoleReports, ColourOffWritesTheSameWordsWithoutColourChanges) {
    RecordingTerminal terminal;
    PrettyFormatter formatter(terminal, settings());
    // The result is handed over without a preceding `test_started`, so the recorded text holds
    // only the outcome half of a serial line.
    ASSERT_TRUE(formatter
                    .test_finished(ignored_with("t", "slow"), outcome(TestOutcome::Ignored),
                                   std::nullopt, {}, RunTally{})
                    .ok());
    // Without colour the whole line goes out in one write.
    EXPECT_EQ(terminal.marked(), "ignored, slow\n|");
}

// The thresholds come from the kind of the test, and both are inclusive. For an integration test
// 499 ms stays plain, 500 ms is already yellow and 1000 ms is already red.
TEST(ConsoleReports, PrettyTimeSuffixIsColouredByTheLimitsOfTheTestsKind) {
    TestDescriptor integration = named("t");
    integration.test_kind = TestKind::Integration;  // warn 500 ms, critical 1 s
    struct Case {
        TestOutcome result;
        std::optional<TimeLimits> limits;
        std::optional<Duration> exec_time;
        std::string expected;
    };
    // The suffix is a piece of its own after the outcome word, with the leading space inside its
    // colour. It shows seconds with three decimals, so 100 ms becomes " <0.100s>". The colour of
    // the word does not depend on the time: a slow pass is still green.
    const Case cases[] = {
        {outcome(TestOutcome::Passed), TimeLimits{}, milliseconds(100),
         "<green>ok</>| <0.100s>|\n|"},
        {outcome(TestOutcome::Passed), TimeLimits{}, milliseconds(499),
         "<green>ok</>| <0.499s>|\n|"},
        {outcome(TestOutcome::Passed), TimeLimits{}, milliseconds(500),
         "<green>ok</>|<yellow> <0.500s></>|\n|"},
        {outcome(TestOutcome::Passed), TimeLimits{}, milliseconds(700),
         "<green>ok</>|<yellow> <0.700s></>|\n|"},
        {outcome(TestOutcome::Passed), TimeLimits{}, milliseconds(1000),
         "<green>ok</>|<red> <1.000s></>|\n|"},
        // Failed tests show their time too.
        {outcome(TestOutcome::Failed), TimeLimits{}, milliseconds(1500),
         "<red>FAILED</>|<red> <1.500s></>|\n|"},
        // No time measured, or no limits: no suffix.
        {outcome(TestOutcome::Passed), TimeLimits{}, std::nullopt, "<green>ok</>|\n|"},
        {outcome(TestOutcome::Passed), std::nullopt, milliseconds(700), "<green>ok</>|\n|"},
    };
    for (const Case& c : cases) {
        RecordingTerminal terminal;
        PrettyFormatter formatter(terminal, coloured(c.limits));
        ASSERT_TRUE(
            formatter.test_finished(integration, c.result, c.exec_time, {}, RunTally{}).ok());
        EXPECT_EQ(terminal.marked(), c.expected);
    }

    // Without colour the suffix is plain whatever the time.
    PlainReport plain(false, settings(false, TimeLimits{}));
    // 1000 ms would be red with colour on; here the suffix keeps its text and the whole line has
    // no colour.
    plain.finish(integration, outcome(TestOutcome::Passed), milliseconds(1000));
    EXPECT_EQ(plain.text(), "ok <1.000s>\n");
}

// A pass or an ignored test takes one character and no line end, so results run on along the line.
// A failure gets a named line instead, and every failing kind reads just "FAILED", including an
// exceeded time limit.
TEST(ConsoleReports, TerseCharactersAndFailedLineWithTheirColours) {
    struct Case {
        TestOutcome result;
        std::string expected;
    };
    // In the failed line the plain "t --- " is flushed before the colour changes, which is why a
    // `|` stands in front of `<red>`.
    const Case cases[] = {
        {outcome(TestOutcome::Passed), "<green>.</>|"},
        {outcome(TestOutcome::Ignored), "<yellow>i</>|"},
        {outcome(TestOutcome::Failed), "t --- |<red>FAILED</>|\n|"},
        {outcome(TestOutcome::FailedWithMessage, "why"), "t --- |<red>FAILED</>|\n|"},
        {outcome(TestOutcome::TimeLimitExceeded), "t --- |<red>FAILED</>|\n|"},
    };
    for (const Case& c : cases) {
        RecordingTerminal terminal;
        // Times are never written by the terse format, even when measured.
        TerseFormatter formatter(terminal, coloured(TimeLimits{}));
        ASSERT_TRUE(
            formatter.test_finished(named("t"), c.result, milliseconds(2000), {}, RunTally{}).ok());
        EXPECT_EQ(terminal.marked(), c.expected);
    }
}

// A line holds 87 result characters and is then closed with the number of finished tests and the
// total given to `begin_run`. For 200 tests that makes 87 + 87 + 26, with progress at 87 and 174.
TEST(ConsoleReports, TerseBreaksLinesOfDotsWithProgress) {
    PlainReport report(true, settings());
    ASSERT_TRUE(report.formatter->begin_run(200, std::nullopt).ok());
    for (int i = 0; i < 200; ++i)
        report.finish(named("t"), outcome(TestOutcome::Passed));
    RunTally tally;
    tally.passed = 200;
    ASSERT_TRUE(report.formatter->end_run(tally).status.ok());

    // The last 26 dots have no progress text. The line end in front of the result line is what
    // closes them.
    const std::string expected = "\nrunning 200 tests\n" + std::string(87, '.') + " 87/200\n" +
                                 std::string(87, '.') + " 174/200\n" + std::string(26, '.') +
                                 summary(
                                     "ok. 200 passed; 0 failed; 0 ignored; 0 measured; "
                                     "0 filtered out");
    EXPECT_EQ(report.text(), expected);
}

// A failure in the middle of a line first closes it with the progress so far, then writes its own
// line. The column starts again at zero, but the running count goes on and includes the failure.
TEST(ConsoleReports, TerseFailureEndsTheLineOfDotsAndCountsTowardsProgress) {
    PlainReport report(true, settings());
    ASSERT_TRUE(report.formatter->begin_run(200, std::nullopt).ok());
    for (int i = 0; i < 3; ++i)
        report.finish(named("p"), outcome(TestOutcome::Passed));
    report.finish(named("broken"), outcome(TestOutcome::Failed));
    // The next line starts fresh and the failure is counted.
    for (int i = 0; i < 87; ++i)
        report.finish(named("p"), outcome(TestOutcome::Ignored));
    // This failure arrives just after a full line was closed, so the column is zero and no second
    // progress text is written.
    report.finish(named("late"), outcome(TestOutcome::FailedWithMessage, "why"));

    // The numbers add up as 3 dots, then 1 failure, then 87 ignored tests: 3 + 1 + 87 = 91.
    // Ignored tests fill columns just as passed ones do.
    EXPECT_EQ(report.text(), "\nrunning 200 tests\n... 3/200\nbroken --- FAILED\n" +
                                 std::string(87, 'i') + " 91/200\nlate --- FAILED\n");
}

// With nothing on the current line there is nothing to close, so a leading " 0/2" must not appear.
// The dot after the failure starts a new line.
TEST(ConsoleReports, TerseFailureAsFirstResultWritesNoProgress) {
    PlainReport report(true, settings());
    ASSERT_TRUE(report.formatter->begin_run(2, std::nullopt).ok());
    report.finish(named("broken"), outcome(TestOutcome::Failed));
    report.finish(named("p"), outcome(TestOutcome::Passed));
    EXPECT_EQ(report.text(), "\nrunning 2 tests\nbroken --- FAILED\n.");
}

// The message goes straight after the dots, without a line end in front, and then ends the line
// itself. The column count is kept: 85 dots before and 2 after make 87, so the break comes after
// only two dots on the new line.
TEST(ConsoleReports, TerseLongRunningLineFollowsTheDotsWithoutResettingTheColumn) {
    PlainReport report(true, settings());
    ASSERT_TRUE(report.formatter->begin_run(100, std::nullopt).ok());
    for (int i = 0; i < 85; ++i)
        report.finish(named("p"), outcome(TestOutcome::Passed));
    ASSERT_TRUE(report.formatter->test_running_long(named("slow")).ok());
    // The third dot falls after the break and shows that the column was reset by the progress
    // text.
    for (int i = 0; i < 3; ++i)
        report.finish(named("p"), outcome(TestOutcome::Passed));
    EXPECT_EQ(report.text(), "\nrunning 100 tests\n" + std::string(85, '.') +
                                 "test slow has been running for over 60 seconds\n.. 87/100\n.");
}

// Even in parallel mode, where starting a test writes nothing, this notice goes out at once as a
// complete line.
TEST(ConsoleReports, PrettyLongRunningLine) {
    PlainReport report(false, settings(true));
    ASSERT_TRUE(report.formatter->test_running_long(named("slow")).ok());
    EXPECT_EQ(report.text(), "test slow has been running for over 60 seconds\n");
}

// A failures section has two parts with different orders: output blocks as the tally lists them,
// then the names of all the tests sorted by bytes. "Zeta" comes before "alpha" because capitals
// have lower byte values.
TEST(ConsoleReports, FailuresSectionShowsBlocksInReportingOrderAndSortedNames) {
    RunTally tally;
    tally.failed = 5;
    // The two entries with empty output get no block but still appear among the names. "Zeta"
    // carries a byte that is not valid UTF-8, and "gamma" has output without a final line end.
    tally.failures = {
        {named("beta"), "beta said\n"},
        {named("\xC3\xA4rger"), ""},  // sorts after every ASCII name, byte by byte
        {named("alpha"), ""},
        {named("Zeta"), "bad \xff byte"},
        {named("gamma"), "no line end"},
    };
    // One line end is added after each output as it stands. "beta said\n" is thus followed by a
    // blank line, while "no line end" is merely ended. The invalid byte is written as U+FFFD,
    // which is EF BF BD in UTF-8.
    const std::string expected =
        "\nfailures:\n"
        "\n"
        "---- beta stdout ----\nbeta said\n\n"
        "---- Zeta stdout ----\nbad \xEF\xBF\xBD byte\n"
        "---- gamma stdout ----\nno line end\n"
        "\nfailures:\n"
        "    Zeta\n    alpha\n    beta\n    gamma\n    \xC3\xA4rger\n" +
        summary("FAILED. 0 passed; 5 failed; 0 ignored; 0 measured; 0 filtered out");
    // The section does not depend on the format, so both must produce the same text. `success` is
    // false because the tally counts failures, while `status` is still ok: it tells only whether
    // writing worked.
    for (const bool terse : {false, true}) {
        PlainReport report(terse, settings());
        const ReportFormatter::EndResult end = report.formatter->end_run(tally);
        ASSERT_TRUE(end.status.ok());
        EXPECT_FALSE(end.success);
        EXPECT_EQ(report.text(), expected) << "terse " << terse;
    }
}

// Large output is written a slice at a time: characters, broken sequences and stray
// continuation bytes that straddle the slices' ends come out as in the lossy form of the whole.
TEST(ConsoleReports, LargeOutputReadsAsTheLossyFormOfTheWhole) {
    // Complete characters of two, three and four bytes, mixed with cut-off sequences, an invalid
    // byte, stray continuation bytes and one plain letter.
    const std::string pieces[] = {"\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                  "\xE2\x82", "\xFF",         "\x80\x80\x80",
                                  "a",        "\xF0\x9F"};
    std::string output;
    // The first piece and its run take 2 + 65533 = 65535 bytes, so the three-byte piece after it
    // spans offset 65536. With eight pieces and a run at every seventh index, the runs follow
    // different pieces: indices 0, 7, 14 and 21 use pieces 0, 7, 6 and 5.
    for (std::size_t index = 0; output.size() < 3 * 65536 + 100; ++index) {
        output += pieces[index % std::size(pieces)];
        // Some of the long runs of plain bytes put a piece right at a slice's end.
        if (index % 7 == 0)
            output += std::string(65536 - 3, 'x');
    }
    RunTally tally;
    tally.failed = 1;
    tally.failures = {{named("big"), output}};
    PlainReport report(false, settings());
    ASSERT_TRUE(report.formatter->end_run(tally).status.ok());
    // Decoding the whole string at once gives the reference. A decoder that forgot an unfinished
    // sequence between two slices would produce other replacement characters than this.
    const std::string expected = "\nfailures:\n\n---- big stdout ----\n" + utf8_lossy(output) +
                                 "\n\nfailures:\n    big\n" +
                                 summary(
                                     "FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; "
                                     "0 filtered out");
    // Compared inside `EXPECT_TRUE` so that a mismatch does not print two strings of well over
    // 196,000 bytes each.
    EXPECT_TRUE(report.text() == expected);
}

// The blank line between the first title and the blocks belongs to the blocks. When no failed test
// has output it disappears too, and the second title follows with only its own leading line end.
TEST(ConsoleReports, SectionWithoutBlocksHasTheTitlesBackToBack) {
    RunTally tally;
    tally.failed = 2;
    tally.failures = {{named("b"), ""}, {named("a"), ""}};
    PlainReport report(false, settings());
    ASSERT_TRUE(report.formatter->end_run(tally).status.ok());
    EXPECT_EQ(report.text(),
              "\nfailures:\n\nfailures:\n    a\n    b\n" +
                  summary("FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; 0 filtered out"));
}

// With `show_output` set, the section is written by both formats even for an empty list, which
// leaves the two bare titles. Blocks and names follow the same rules as in the failures section.
TEST(ConsoleReports, ShowOutputListsSuccessesEvenWhenThereAreNone) {
    struct Case {
        std::vector<ReportedTest> successes;
        std::string sections;
    };
    const Case cases[] = {
        {{}, "\nsuccesses:\n\nsuccesses:\n"},
        {{{named("b"), "hello\n"}, {named("a"), ""}},
         "\nsuccesses:\n\n---- b stdout ----\nhello\n\n\nsuccesses:\n    a\n    b\n"},
    };
    for (const bool terse : {false, true}) {
        for (const Case& c : cases) {
            // `passed` is set to match the list, but the count in the result line and the names in
            // the section come from separate fields of the tally.
            RunTally tally;
            tally.show_output = true;
            tally.passed = c.successes.size();
            tally.successes = c.successes;
            PlainReport report(terse, settings());
            const ReportFormatter::EndResult end = report.formatter->end_run(tally);
            ASSERT_TRUE(end.status.ok());
            EXPECT_TRUE(end.success);
            EXPECT_EQ(report.text(),
                      c.sections + summary("ok. " + std::to_string(c.successes.size()) +
                                           " passed; 0 failed; 0 ignored; 0 measured; "
                                           "0 filtered out"))
                << "terse " << terse;
        }
    }
}

// A filled `successes` list alone is not enough; without `show_output` only the result line is
// written.
TEST(ConsoleReports, SuccessesAreNotShownWithoutShowOutput) {
    RunTally tally;
    tally.passed = 1;
    tally.successes = {{named("a"), "hello\n"}};
    PlainReport report(false, settings());
    ASSERT_TRUE(report.formatter->end_run(tally).status.ok());
    EXPECT_EQ(report.text(),
              summary("ok. 1 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out"));
}

// Tests that exceeded their limit are kept in `time_failures`, apart from `failures`. Pretty gives
// them a titled section of the same shape, and leaves out the ordinary failures section here
// because that list is empty.
TEST(ConsoleReports, TimeLimitFailuresHaveTheirOwnSectionOnlyInPretty) {
    RunTally tally;
    tally.passed = 1;
    tally.failed = 1;
    tally.time_failures = {{named("slow"), "out\n"}};
    const std::string result =
        summary("FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out");

    PlainReport pretty(false, settings());
    ASSERT_TRUE(pretty.formatter->end_run(tally).status.ok());
    EXPECT_EQ(pretty.text(),
              "\nfailures (time limit exceeded):\n\n---- slow stdout ----\nout\n\n"
              "\nfailures (time limit exceeded):\n    slow\n" +
                  result);

    // Terse counts the test but lists it nowhere; its "failures" section is still written.
    PlainReport terse(true, settings());
    // Terse goes by the number of failed tests: `failed` is 1, so it writes both titles although
    // `failures` has no entry to put under them.
    ASSERT_TRUE(terse.formatter->end_run(tally).status.ok());
    EXPECT_EQ(terse.text(), "\nfailures:\n\nfailures:\n" + result);
}

// Each list gets its own pair of titles, ordinary failures first. Both tests count in the one "2
// failed" of the result line.
TEST(ConsoleReports, PrettyWritesFailuresBeforeTimeLimitFailures) {
    RunTally tally;
    tally.failed = 2;
    tally.failures = {{named("broken"), ""}};
    tally.time_failures = {{named("slow"), ""}};
    PlainReport report(false, settings());
    ASSERT_TRUE(report.formatter->end_run(tally).status.ok());
    EXPECT_EQ(report.text(),
              "\nfailures:\n\nfailures:\n    broken\n"
              "\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n    slow\n" +
                  summary("FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; 0 filtered out"));
}

// Checks the result line three ways: coloured success in pretty, plain failure in terse and
// coloured failure in terse. The outcome word alone is coloured; the full stop after it is already
// plain text.
TEST(ConsoleReports, SummaryCountsRunTimeAndColouredWord) {
    RunTally tally;
    tally.passed = 1;
    tally.ignored = 3;
    tally.measured = 4;
    tally.filtered_out = 5;
    tally.suite_time = milliseconds(14);
    {
        RecordingTerminal terminal;
        PrettyFormatter formatter(terminal, coloured());
        const ReportFormatter::EndResult end = formatter.end_run(tally);
        ASSERT_TRUE(end.status.ok());
        EXPECT_TRUE(end.success);
        // Searches for a part of the text, ending before the run time, so this check does not
        // depend on how the time is written.
        EXPECT_NE(terminal.marked().find("\ntest result: |<green>ok</>|. 1 passed; 0 failed; "
                                         "3 ignored; 4 measured; 5 filtered out"),
                  std::string::npos)
            << terminal.marked();
        // The last call must be a flush, so that the end of the report does not stay in a buffer.
        EXPECT_EQ(terminal.marked().back(), '|');
    }
    tally.failed = 2;
    // 61.236 s is shown with two decimals as 61.24s, rounded and not split into minutes.
    tally.suite_time = std::chrono::seconds(61) + milliseconds(236);
    PlainReport report(true, settings());
    const ReportFormatter::EndResult end = report.formatter->end_run(tally);
    ASSERT_TRUE(end.status.ok());
    EXPECT_FALSE(end.success);
    EXPECT_EQ(report.text(),
              "\nfailures:\n\nfailures:\n" +
                  summary("FAILED. 1 passed; 2 failed; 3 ignored; 4 measured; 5 filtered out; "
                          "finished in 61.24s"));

    RecordingTerminal terminal;
    TerseFormatter formatter(terminal, coloured());
    // 14 ms is 0.014 s and rounds down to 0.01s.
    tally.suite_time = milliseconds(14);
    ASSERT_TRUE(formatter.end_run(tally).status.ok());
    EXPECT_NE(terminal.marked().find("\ntest result: |<red>FAILED</>|. 1 passed"),
              std::string::npos)
        << terminal.marked();
    EXPECT_NE(terminal.marked().find("; finished in 0.01s"), std::string::npos);
}

// The extra line after the summary needs all of these at once: the terse format, exactly one test
// in the run, and an ignore message on it. The other cases take away one condition each.
TEST(ConsoleReports, TerseNamesTheOnlyTestWhenItIsIgnoredWithAMessage) {
    const std::string line = "test: lone, ignore_message: needs a network\n\n";
    struct Case {
        const char* what;
        bool terse;
        std::size_t total;
        TestDescriptor test;
        bool line_expected;
    };
    // In the case with two tests the tally still lists a single ignored test, so the formatter has
    // to look at the total and not at the length of `ignores`.
    const Case cases[] = {
        {"terse, one ignored test with a message", true, 1, ignored_with("lone", "needs a network"),
         true},
        {"two selected tests", true, 2, ignored_with("lone", "needs a network"), false},
        {"no message", true, 1,
         [] {
             TestDescriptor test = named("lone");
             test.ignore = true;
             return test;
         }(),
         false},
        {"pretty", false, 1, ignored_with("lone", "needs a network"), false},
    };
    for (const Case& c : cases) {
        RunTally tally;
        tally.total = c.total;
        tally.ignored = 1;
        tally.ignores = {{c.test, ""}};
        PlainReport report(c.terse, settings());
        ASSERT_TRUE(report.formatter->begin_run(c.total, std::nullopt).ok());
        ASSERT_TRUE(report.formatter->end_run(tally).status.ok());
        // The optional line comes last, after the blank line that ends the summary. The start line
        // is built by `run_start_line`, so its wording is not what this test checks.
        const std::string expected =
            run_start_line(c.total, std::nullopt) +
            summary("ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out") +
            (c.line_expected ? line : "");
        EXPECT_EQ(report.text(), expected) << c.what;
    }
}

// Every operation stops at its first failed call: it returns that error and makes no
// further call on the terminal. Checked for every call an operation makes, with colour on
// so that colour changes can fail too.
TEST(ConsoleReports, EveryOperationReturnsTheFirstErrorAndWritesNothingAfterIt) {
    // Filled so that `end_run` has as much as possible to write: successes with output, failures,
    // time limit failures and a run time. This gives the loop below more calls to fail at.
    RunTally closing;
    closing.passed = 1;
    closing.failed = 2;
    closing.show_output = true;
    closing.successes = {{named("ok_test"), "out\n"}};
    closing.failures = {{named("broken"), "report\n"}};
    closing.time_failures = {{named("slow"), "late\n"}};
    closing.suite_time = milliseconds(14);

    TimeLimits limits;
    TestDescriptor timed = named("timed");
    // Integration limits make 700 ms yellow and 1000 ms red in pretty, so the suffix adds colour
    // changes that can fail.
    timed.test_kind = TestKind::Integration;

    using Operation = std::function<IoStatus(ReportFormatter&)>;
    struct Case {
        const char* what;
        Operation operation;
    };
    const Case cases[] = {
        {"begin_run", [](ReportFormatter& f) { return f.begin_run(3, 42); }},
        {"test_started", [](ReportFormatter& f) { return f.test_started(named("t")); }},
        {"test_running_long", [](ReportFormatter& f) { return f.test_running_long(named("t")); }},
        {"test_finished passed",
         [&](ReportFormatter& f) {
             return f.test_finished(timed, outcome(TestOutcome::Passed), milliseconds(700), {},
                                    RunTally{});
         }},
        {"test_finished failed",
         [&](ReportFormatter& f) {
             return f.test_finished(timed, outcome(TestOutcome::Failed), milliseconds(1000), {},
                                    RunTally{});
         }},
        {"test_finished ignored",
         [](ReportFormatter& f) {
             return f.test_finished(ignored_with("t", "why"), outcome(TestOutcome::Ignored),
                                    std::nullopt, {}, RunTally{});
         }},
        {"end_run", [&](ReportFormatter& f) { return f.end_run(closing).status; }},
    };
    for (const bool terse : {false, true}) {
        // Builds a new formatter for every run, because a formatter keeps state such as the terse
        // column, which must be equal in the counting and the failing run.
        const auto make = [&](ColourTerminal& terminal) -> std::unique_ptr<ReportFormatter> {
            ConsoleReportSettings report_settings{true, false, 0, limits};
            if (terse)
                return std::make_unique<TerseFormatter>(terminal, report_settings);
            return std::make_unique<PrettyFormatter>(terminal, report_settings);
        };
        for (const Case& c : cases) {
            // A terse failed line after a dot also writes the progress piece first.
            const auto prepare = [&](ReportFormatter& f) {
                ASSERT_TRUE(f.begin_run(3, std::nullopt).ok());
                ASSERT_TRUE(f.test_finished(named("p"), outcome(TestOutcome::Passed), std::nullopt,
                                            {}, RunTally{})
                                .ok());
            };
            // First an undisturbed run, to learn how many calls the operation makes. The calls
            // made by `prepare` are subtracted, since those have to succeed in the failing runs.
            RecordingTerminal counting;
            const auto whole = make(counting);
            prepare(*whole);
            const std::size_t before = counting.calls();
            ASSERT_TRUE(c.operation(*whole).ok());
            const std::size_t calls = counting.calls() - before;

            for (std::size_t k = 0; k < calls; ++k) {
                // The index counts from the first call of `prepare`. If that made 5 calls and the
                // operation makes 3, the failing indices are 5, 6 and 7.
                RecordingTerminal failing(before + k);
                const auto formatter = make(failing);
                prepare(*formatter);
                const IoStatus status = c.operation(*formatter);
                ASSERT_FALSE(status.ok()) << c.what << ", terse " << terse << ", call " << k;
                EXPECT_EQ(status.error().description, "Broken pipe (os error 32)");
                // Ignoring a failed colour reset or flush and carrying on would raise this
                // counter, even if the right error were returned in the end.
                EXPECT_EQ(failing.calls_after_failure(), 0U)
                    << c.what << ", terse " << terse << ", failing call " << k;
                // What got out is exactly the start of the undisturbed output.
                EXPECT_EQ(counting.marked().rfind(failing.marked(), 0), 0U) << c.what;
            }
        }
    }
}

// The same with a plain terminal over a sink whose writes fail after a number of them.

TEST(ConsoleReports, PlainTerminalOverFailingSinkStopsAtTheFailedWrite) {
    // Only `end_run` is driven here, with one failure that has output, so a title, a block, a name
    // and the result line are all to be written.
    RunTally tally;
    tally.failed = 1;
    tally.failures = {{named("broken"), "report\n"}};
    for (const bool terse : {false, true}) {
        PlainReport whole(terse, settings());
        ASSERT_TRUE(whole.formatter->end_run(tally).status.ok());
        // Allows one more successful write each time round, beginning with none. There is no upper
        // bound: the loop ends when `good` covers every write of the report and `end_run`
        // succeeds.
        for (std::size_t good = 0;; ++good) {
            FailingSink sink(good);
            PlainTerminal terminal(sink);
            std::unique_ptr<ReportFormatter> formatter;
            if (terse) {
                formatter = std::make_unique<TerseFormatter>(terminal, settings());
            } else {
                formatter = std::make_unique<PrettyFormatter>(terminal, settings());
            }
            const ReportFormatter::EndResult end = formatter->end_run(tally);
            if (end.status.ok()) {
                // Once nothing fails, the text must equal that of the memory sink, which shows
                // that the runs before it were cut short only by the failure.
                EXPECT_EQ(sink.text(), whole.text());
                break;
            }
            EXPECT_EQ(end.status.error().description, "No space left on device (os error 28)");
            // `writes()` includes the refused attempt, so `good` successes and one failure give
            // `good + 1`. A larger number would mean that writing went on after the error.
            EXPECT_EQ(sink.writes(), good + 1) << "terse " << terse << ", good writes " << good;
            // `rfind` with position 0 can match only at the start, so this checks that the partial
            // text is a prefix of the whole report.
            EXPECT_EQ(whole.text().rfind(sink.text(), 0), 0U);
        }
    }
}

}  // namespace
}  // namespace run_front_end
