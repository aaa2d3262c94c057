/*
 * Turns a finished test's expectation, failure and time into its outcome. The expectation is
 * judged first, and the time is looked at only when that gives a pass, so a slow failing test
 * keeps its own failure.
 */
#include "outcome_decision.h"

#include "run_front_end/render_debug.h"

namespace run_front_end {
namespace {

TestOutcome failed_with(std::string message) {
    return TestOutcome{TestOutcome::FailedWithMessage, std::move(message)};
}

TestOutcome judge(const TestDescriptor& test, const std::optional<TestFailure>& failure) {
    const FailureExpectation& expected = test.should_panic;
    if (expected.kind == FailureExpectation::NotExpected) {
        // The failure's message is dropped here: a plain failure carries no text in its outcome.
        return TestOutcome{failure ? TestOutcome::Failed : TestOutcome::Passed, {}};
    }
    if (!failure) {
        std::string message = "test did not panic as expected";
        if (!test.source_path.empty()) {
            message += " at " + std::string(test.source_path) + ":" +
                       std::to_string(test.start_line) + ":" + std::to_string(test.start_col);
        }
        return failed_with(std::move(message));
    }
    if (expected.kind == FailureExpectation::Expected)
        return TestOutcome{TestOutcome::Passed, {}};
    const std::string expected_text(expected.expected_text);
    // Must come before the search below, which dereferences the message.
    if (!failure->message) {
        return failed_with("expected panic with string value,\n found non-string value: `" +
                           failure->carried_type +
                           "`\n     expected substring: " + render_debug(expected_text));
    }
    // A case-sensitive substring is enough: "overflow" matches "integer overflow". An empty
    // expected text matches every message.
    if (failure->message->find(expected_text) != std::string::npos) {
        return TestOutcome{TestOutcome::Passed, {}};
    }
    return failed_with("panic did not contain expected string\n      panic message: " +
                       render_debug(*failure->message) +
                       "\n expected substring: " + render_debug(expected_text));
}

}  // namespace

TestOutcome decide_outcome(const TestDescriptor& test, const std::optional<TestFailure>& failure,
                           const std::optional<TimeLimits>& time_limits, bool ensure_time,
                           const std::optional<Duration>& exec_time) {
    TestOutcome outcome = judge(test, failure);
    // Reaching the critical time exactly already counts as exceeding it. An unmeasured test stays
    // passed.
    if (outcome.kind == TestOutcome::Passed && time_limits && ensure_time && exec_time &&
        *exec_time >= time_limits->threshold_for(test.test_kind).critical) {
        outcome.kind = TestOutcome::TimeLimitExceeded;
    }
    return outcome;
}

}  // namespace run_front_end
