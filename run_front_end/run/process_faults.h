#pragma once

// What the run does about the ends of the process that no test can catch: a crash (a bad
// memory access, a stack overflow, an abort, ...), a call that ends the process or replaces
// it (exit, _exit, exec, ...) while tests run, and an interrupt from outside (Ctrl-C, or the
// termination request of a test engine at its time limit). Either way the user learns which
// test did it, or which tests were running, the report is closed as far as that can still be
// done, and the status is never 0.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "thread_context.h"

namespace run_front_end {

// The tests running now, in slots that a signal handler can read without locking: the run
// thread fills a slot when it launches a test and empties it when it reports the test.
class RunningBoard {
  public:
    explicit RunningBoard(std::size_t slots);
    void add(const TestDescriptor* test);
    void remove(const TestDescriptor* test);
    // Calls `visit` with each running test's name; safe in a signal handler.
    template <typename Visit>
    void for_each_name(Visit visit) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (const TestDescriptor* test = slots_[i].load(std::memory_order_acquire))
                visit(test->name);
        }
    }

  private:
    std::unique_ptr<std::atomic<const TestDescriptor*>[]> slots_;
    std::size_t count_;
};

// How a fault ends the run, as its report tells it.
struct FaultEnd {
    // The test that failed; null: every test running (an interrupt, the run's time limit).
    TestRecord* test = nullptr;
    // The failed tests' message; `reason_reported`: the failure report in the test's output
    // says it already.
    std::string reason;
    bool reason_reported = false;
    // The kind of failure a JUnit report gives.
    const char* failure_type = "assert";
    // What ended the run, as the error line says it: the reports name it for the tests that
    // never ran or never finished.
    std::string what;
};

// The run in progress, as the thread of a fault sees it.
class FaultCloser {
  public:
    virtual ~FaultCloser() = default;
    // The names of the tests running now.
    virtual std::vector<std::string> running_test_names() = 0;
    // Reports the failed test(s) of `end` and closes the report; the other selected tests are
    // listed there as not run. Called on the faulting thread (or the one that closes after an
    // interrupt), which ends the process right after.
    virtual void close_after_fault(const FaultEnd& end) = 0;
    // Whether the report is one document on standard output, which an abort must close too.
    virtual bool report_is_a_document() const = 0;
    // The tests running now, for the first words after an interrupt.
    virtual const RunningBoard& running_board() const = 0;
};

// Installs the handlers of crashes, process exits and interrupts, once, at start-up.
void install_process_fault_handling();

// Closes the run in force for a time limit that a test (`test`, or when null every test
// running) ran over, then ends the process with status 101: one line on standard error
// saying `what`, each such test reported as failed for `reason`.
[[noreturn]] void end_run_at_time_limit(TestRecord* test, const std::string& what,
                                        const std::string& reason);

// Makes `closer` the run that faults close, while the object lives.
class FaultCloserInForce {
  public:
    explicit FaultCloserInForce(FaultCloser& closer);
    ~FaultCloserInForce();
    FaultCloserInForce(const FaultCloserInForce&) = delete;
    FaultCloserInForce& operator=(const FaultCloserInForce&) = delete;
};

}  // namespace run_front_end
