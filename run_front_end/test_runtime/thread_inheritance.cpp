#include "thread_inheritance.h"

#include <memory>
#include <optional>

#include "exception_names.h"
#include "failure_reports.h"
#include "pending_report.h"
#include "platform.h"
#include "thread_context.h"

namespace run_front_end {
namespace {

void* inherit() {
    try {
        if (std::optional<this_thread::InheritedTestContext> context =
                this_thread::context_for_new_thread()) {
            return new this_thread::InheritedTestContext(std::move(*context));
        }
    } catch (...) {
        // Without memory to hand the context over, the thread starts as it would have.
    }
    return nullptr;
}

void discard(void* inherited) {
    delete static_cast<this_thread::InheritedTestContext*>(inherited);
}

// The start of every thread created while hooks are set (stack traces know it by name).
void* run_test_started_thread(void* inherited, void* (*start)(void*), void* argument) {
    {
        std::unique_ptr<this_thread::InheritedTestContext> context(
            static_cast<this_thread::InheritedTestContext*>(inherited));
        this_thread::adopt(std::move(*context));
    }
    void* result = nullptr;
    this_thread::begin_started_function();
    try {
        result = start(argument);
    } catch (...) {
        if (current_exception_is_foreign())
            throw;  // the thread is being cancelled or exits: let the runtime end it
        report_escaped_thread_exception();
    }
    this_thread::end_started_function();
    write_pending_report();
    // The thread keeps its test and capture buffer until it has ended: the destructors of its
    // thread_local objects, which run after this, still work for the test. Both are given up
    // with the thread's state at its end (thread_context.cpp).
    return result;
}

// The report of a thread the test started that ended inside its function, in the test's output
// and placed where the test is declared: the thread's end left no place of its own.
void report_thread_ended_early(const TestRecord& test) {
    const std::shared_ptr<CaptureBuffer> previous = this_thread::set_capture(test.capture());
    report_failure(FailureStop{kThreadEndedWithoutReturning, test.location()});
    this_thread::set_capture(previous);
}

constexpr platform::ThreadCreationHooks kHooks{&inherit, &run_test_started_thread, &discard};

}  // namespace

void install_thread_inheritance() {
    platform::prepare_thread_local_destruction();
    platform::set_thread_creation_hooks(&kHooks);
    this_thread::set_early_end_reporter(&report_thread_ended_early);
}

void report_escaped_thread_exception() {
    try {
        throw;
    } catch (const FailureStop&) {
        this_thread::travelling_stop_location().reset();  // its report is already written
    } catch (...) {
        report_escaped_exception(current_exception_text());
    }
}

}  // namespace run_front_end
