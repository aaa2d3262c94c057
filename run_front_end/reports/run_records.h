#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log_file.h"
#include "run_front_end/bencher.h"
#include "run_front_end/test_descriptor.h"
#include "time_limits.h"

namespace run_front_end {

// How one finished test ended.
struct TestOutcome {
    enum Kind { Passed, Failed, FailedWithMessage, Ignored, Benchmarked, TimeLimitExceeded };

    TestOutcome() = default;
    TestOutcome(Kind outcome_kind, std::string outcome_message = {})  // NOLINT: implicit
        : kind(outcome_kind), message(std::move(outcome_message)) {}

    Kind kind = Passed;
    std::string message;  // FailedWithMessage: the reason; Benchmarked: the summary
    // FailedWithMessage: the kind of failure a JUnit report gives, when not a failed check
    // ("interrupted", "timeout" for a run that ended there).
    const char* failure_type = "assert";
    BenchmarkFigures figures;  // Benchmarked only
    // Ignored: the test skipped itself while it ran (its reason is the descriptor's
    // ignore_message), rather than being left out by its marking or the run's mode.
    bool skipped_at_run_time = false;

    bool is_failing() const {
        return kind == Failed || kind == FailedWithMessage || kind == TimeLimitExceeded;
    }
};

// What a worker (or the run, for a test it does not run) hands back, exactly once.
struct TestCompletion {
    std::size_t test_id = 0;
    TestDescriptor descriptor;
    TestOutcome outcome;
    std::optional<Duration> exec_time;
    std::string captured_output;
    // The worker's thread ended inside the test, so its worker could not hand this over: an
    // internal fault that stops the run.
    bool thread_ended_without_result = false;
    // The failure report in the captured output already says the outcome's message (a
    // crash's), so the failures section adds no note with it.
    bool message_in_output = false;
};

// A finished test as the closing sections show it.
struct ReportedTest {
    TestDescriptor descriptor;
    std::string captured_output;
};

// A selected test that a fault (a crash, an exit, an interrupt, a time limit) ended the run
// before it finished, with why.
struct UnfinishedTest {
    TestDescriptor descriptor;
    std::string reason;
};

// The counts and lists of one run, owned by the run thread.
struct RunTally {
    std::size_t total = 0;
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t ignored = 0;
    std::size_t measured = 0;
    std::size_t filtered_out = 0;
    std::vector<ReportedTest> successes;  // kept only with show_output, their one reader
    std::vector<ReportedTest> failures;
    std::vector<ReportedTest> ignores;
    std::vector<ReportedTest> time_failures;
    // Filled only when a fault ends the run: the documents list these tests as not run; they
    // are in no count above.
    std::vector<UnfinishedTest> not_run;
    std::optional<Duration> suite_time;
    bool show_output = false;
    // The suite's tear-down failed: the run fails, though no test did.
    bool suite_tear_down_failed = false;

    std::size_t current_test_count() const { return passed + failed + ignored + measured; }
    bool succeeded() const { return failed == 0 && !suite_tear_down_failed; }
};

}  // namespace run_front_end
