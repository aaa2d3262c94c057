#pragma once

// What the run does about the ends of the process that no test can catch: a crash (a bad
// memory access, a stack overflow, an abort, ...) and a call of exit or quick_exit while
// tests run. Either way the user learns which test did it, the report is closed as far as
// that can still be done, and the status is never 0.

#include <string>
#include <vector>

#include "thread_context.h"

namespace run_front_end {

// The run in progress, as the thread of a fault sees it.
class FaultCloser {
  public:
    virtual ~FaultCloser() = default;
    // The names of the tests running now.
    virtual std::vector<std::string> running_test_names() = 0;
    // Reports `test` (when null: every test running) as failed for `reason` and closes the
    // report; `reason_reported`: the failure report in the test's output says it already.
    // Called on the faulting thread, which ends the process right after.
    virtual void close_after_fault(TestRecord* test, const std::string& reason,
                                   bool reason_reported) = 0;
    // Whether the report is one document on standard output, which an abort must close too.
    virtual bool report_is_a_document() const = 0;
};

// Installs the handlers of crashes and process exits, once, at start-up.
void install_process_fault_handling();

// Makes `closer` the run that faults close, while the object lives.
class FaultCloserInForce {
  public:
    explicit FaultCloserInForce(FaultCloser& closer);
    ~FaultCloserInForce();
    FaultCloserInForce(const FaultCloserInForce&) = delete;
    FaultCloserInForce& operator=(const FaultCloserInForce&) = delete;
};

}  // namespace run_front_end
