/*
 * Pins down how a test's expectation, the way it ended and the time it took become one outcome.
 * Both tests are tables of rows run through decide_outcome: the first switches the time check off
 * and goes through the combinations of expectation and failure with their exact messages, the
 * second adds limits and times. The rule that links them is that the expectation is settled first,
 * and the time check can then only turn a pass into a failure. The small builders at the top keep
 * each row down to what differs between rows.
 */
#include "outcome_decision.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace run_front_end {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Position 12:5 and the path form the "at x.cpp:12:5" ending of the "did not panic" message. An
// empty path stands for a test with no known source, and the message then drops that ending
// altogether.
TestDescriptor expecting(FailureExpectation expectation, std::string_view source_path = "x.cpp") {
    TestDescriptor test;
    test.name = "t";
    test.should_panic = expectation;
    test.source_path = source_path;
    test.start_line = 12;
    test.start_col = 5;
    return test;
}

constexpr FailureExpectation kNotExpected{FailureExpectation::NotExpected, {}};
constexpr FailureExpectation kExpected{FailureExpectation::Expected, {}};
constexpr FailureExpectation with_text(std::string_view text) {
    return {FailureExpectation::ExpectedWithText, text};
}

// A failure carries either a text or the type name of some other thrown value. Here the text is
// set and the type name stays empty; value_failure does the reverse, and the absent text is what
// marks its failure as a non-string value.
std::optional<TestFailure> text_failure(std::string message) {
    return TestFailure{std::move(message), {}};
}
std::optional<TestFailure> value_failure(std::string type) {
    return TestFailure{std::nullopt, std::move(type)};
}

TEST(OutcomeDecision, EveryExpectationAgainstEveryWayATestEnds) {
    struct Case {
        const char* what;
        TestDescriptor test;
        std::optional<TestFailure> failure;
        TestOutcome::Kind kind;
        std::string message;
    };
    // The expected texts fix the exact alignment and escaping. A failure's text and the expected
    // substring are shown as quoted literals, so a newline in the panic message appears as
    // backslash and n, and the message keeps its three lines. The match is a case-sensitive
    // substring search: "boom" is found in "a big boom here" but not in "BOOM".
    const Case cases[] = {
        {"not expected, none", expecting(kNotExpected), std::nullopt, TestOutcome::Passed, ""},
        {"not expected, text", expecting(kNotExpected), text_failure("boom"), TestOutcome::Failed,
         ""},
        {"not expected, value", expecting(kNotExpected), value_failure("int"), TestOutcome::Failed,
         ""},
        {"expected, none", expecting(kExpected), std::nullopt, TestOutcome::FailedWithMessage,
         "test did not panic as expected at x.cpp:12:5"},
        {"expected, none, no source", expecting(kExpected, ""), std::nullopt,
         TestOutcome::FailedWithMessage, "test did not panic as expected"},
        {"expected with text, none", expecting(with_text("boom")), std::nullopt,
         TestOutcome::FailedWithMessage, "test did not panic as expected at x.cpp:12:5"},
        {"expected, text", expecting(kExpected), text_failure("anything"), TestOutcome::Passed, ""},
        {"expected, value", expecting(kExpected), value_failure("int"), TestOutcome::Passed, ""},
        {"expected with text, contained", expecting(with_text("boom")),
         text_failure("a big boom here"), TestOutcome::Passed, ""},
        {"expected with text, whole message", expecting(with_text("boom")), text_failure("boom"),
         TestOutcome::Passed, ""},
        {"expected with text, not contained", expecting(with_text("boom")), text_failure("fizzle"),
         TestOutcome::FailedWithMessage,
         "panic did not contain expected string\n"
         "      panic message: \"fizzle\"\n"
         " expected substring: \"boom\""},
        {"expected with text, case differs", expecting(with_text("boom")), text_failure("BOOM"),
         TestOutcome::FailedWithMessage,
         "panic did not contain expected string\n"
         "      panic message: \"BOOM\"\n"
         " expected substring: \"boom\""},
        {"both texts escaped", expecting(with_text("tab\there")),
         text_failure("line one\nsaid \"hi\" it's \\"), TestOutcome::FailedWithMessage,
         "panic did not contain expected string\n"
         "      panic message: \"line one\\nsaid \\\"hi\\\" it's \\\\\"\n"
         " expected substring: \"tab\\there\""},
        {"empty expected text, text", expecting(with_text("")), text_failure("anything"),
         TestOutcome::Passed, ""},
        {"empty expected text, empty text", expecting(with_text("")), text_failure(""),
         TestOutcome::Passed, ""},
        {"expected with text, value", expecting(with_text("boom")), value_failure("int"),
         TestOutcome::FailedWithMessage,
         "expected panic with string value,\n"
         " found non-string value: `int`\n"
         "     expected substring: \"boom\""},
        // An empty expected text matches every text, but a value is no text.
        {"empty expected text, value", expecting(with_text("")), value_failure("std::vector<int>"),
         TestOutcome::FailedWithMessage,
         "expected panic with string value,\n"
         " found non-string value: `std::vector<int>`\n"
         "     expected substring: \"\""},
        {"expected text escaped for a value", expecting(with_text("a\"b")), value_failure("int"),
         TestOutcome::FailedWithMessage,
         "expected panic with string value,\n"
         " found non-string value: `int`\n"
         "     expected substring: \"a\\\"b\""},
    };
    for (const Case& c : cases) {
        // No limits, ensure_time off and no measured time: the outcome can depend only on the
        // expectation and the failure.
        const TestOutcome decided = decide_outcome(c.test, c.failure, std::nullopt, false, {});
        EXPECT_EQ(decided.kind, c.kind) << c.what;
        EXPECT_EQ(decided.message, c.message) << c.what;
    }
}

TEST(OutcomeDecision, TimeCheckTurnsOnlyPassesIntoTimeLimitFailures) {
    TimeLimits limits;
    // The second value of each pair is the critical time, the one that fails a test; the first is
    // lower and changes no outcome here. The three groups get different values so that a lookup in
    // the wrong group shows up: 150 ms passes for an integration test (critical at 200 ms) but
    // would fail as a unit test (critical at 100 ms).
    limits.unit = {milliseconds(10), milliseconds(100)};
    limits.integration = {milliseconds(20), milliseconds(200)};
    limits.doc = {milliseconds(30), milliseconds(300)};
    // Builds on the descriptor helper above and changes only the kind, which selects the group of
    // limits that applies.
    const auto of_kind = [](TestKind kind, FailureExpectation expectation = kNotExpected) {
        TestDescriptor test = expecting(expectation);
        test.test_kind = kind;
        return test;
    };

    struct Case {
        const char* what;
        TestDescriptor test;
        std::optional<TestFailure> failure;
        std::optional<TimeLimits> limits;
        bool ensure_time;
        std::optional<Duration> exec_time;
        TestOutcome::Kind kind;
    };
    // Reaching the critical time already counts as exceeding it: 100 ms fails a unit test, one
    // nanosecond less passes. The later rows use 1 s, ten times the unit limit, so where the
    // outcome is not a time failure, the reason is the one the row names: the check is off, limits
    // or time are absent, or the test had failed anyway.
    const Case cases[] = {
        {"unit at its critical time", of_kind(TestKind::Unit), std::nullopt, limits, true,
         milliseconds(100), TestOutcome::TimeLimitExceeded},
        {"unit just below it", of_kind(TestKind::Unit), std::nullopt, limits, true,
         milliseconds(100) - std::chrono::nanoseconds(1), TestOutcome::Passed},
        {"integration row", of_kind(TestKind::Integration), std::nullopt, limits, true,
         milliseconds(150), TestOutcome::Passed},
        {"integration at its critical time", of_kind(TestKind::Integration), std::nullopt, limits,
         true, milliseconds(200), TestOutcome::TimeLimitExceeded},
        {"doc row", of_kind(TestKind::Doc), std::nullopt, limits, true, milliseconds(250),
         TestOutcome::Passed},
        {"doc at its critical time", of_kind(TestKind::Doc), std::nullopt, limits, true,
         milliseconds(300), TestOutcome::TimeLimitExceeded},
        // Unknown tests have fixed limits whatever the groups say: critical at 120 s.
        {"unknown below 120 s", of_kind(TestKind::Unknown), std::nullopt, limits, true,
         seconds(120) - std::chrono::nanoseconds(1), TestOutcome::Passed},
        {"unknown at 120 s", of_kind(TestKind::Unknown), std::nullopt, limits, true, seconds(120),
         TestOutcome::TimeLimitExceeded},
        {"expected failure that happened", of_kind(TestKind::Unit, kExpected), text_failure("boom"),
         limits, true, seconds(1), TestOutcome::TimeLimitExceeded},
        {"without ensure_time", of_kind(TestKind::Unit), std::nullopt, limits, false, seconds(1),
         TestOutcome::Passed},
        {"without limits", of_kind(TestKind::Unit), std::nullopt, std::nullopt, true, seconds(1),
         TestOutcome::Passed},
        {"without a time", of_kind(TestKind::Unit), std::nullopt, limits, true, std::nullopt,
         TestOutcome::Passed},
        {"failed stays failed", of_kind(TestKind::Unit), text_failure("boom"), limits, true,
         seconds(1), TestOutcome::Failed},
        {"missing failure stays", of_kind(TestKind::Unit, kExpected), std::nullopt, limits, true,
         seconds(1), TestOutcome::FailedWithMessage},
        {"mismatch stays", of_kind(TestKind::Unit, with_text("boom")), text_failure("fizzle"),
         limits, true, seconds(1), TestOutcome::FailedWithMessage},
    };
    for (const Case& c : cases) {
        const TestOutcome decided =
            decide_outcome(c.test, c.failure, c.limits, c.ensure_time, c.exec_time);
        EXPECT_EQ(decided.kind, c.kind) << c.what;
        // Rows have no column for a message, so the loop only checks that the other kinds carry
        // none. A time failure is one of them: its kind says everything. The text of a failure
        // with a message is checked once, after the loop.
        if (c.kind != TestOutcome::FailedWithMessage) {
            EXPECT_EQ(decided.message, "") << c.what;
        }
    }

    // A failing outcome keeps its message through the time check.
    const TestOutcome mismatch =
        decide_outcome(of_kind(TestKind::Unit, kExpected), std::nullopt, limits, true, seconds(1));
    // One second is far above the 100 ms limit, yet both kind and text stay those of the missing
    // panic.
    EXPECT_EQ(mismatch.message, "test did not panic as expected at x.cpp:12:5");
}

}  // namespace
}  // namespace run_front_end
