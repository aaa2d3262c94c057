/*
 * Runs a body on its own thread, which prints into its creator's capture buffer, and lets join()
 * tell whether an exception escaped. Handle and thread share the flag's ownership, so a detached
 * thread can still set it.
 */
#include "run_front_end/test_thread.h"

#include "exception_names.h"
#include "run_front_end/failure_stop.h"
#include "thread_context.h"
#include "thread_inheritance.h"

namespace run_front_end {

TestThread::TestThread(std::function<void()> body) : failed_(std::make_shared<bool>(false)) {
    thread_ =
        std::thread([body = std::move(body), capture = this_thread::capture(), failed = failed_] {
            this_thread::set_capture(capture);
            try {
                body();
            } catch (...) {
                if (current_exception_is_foreign())
                    throw;  // the thread is being cancelled or exits
                *failed = true;
                report_escaped_thread_exception();
            }
        });
}

TestThread& TestThread::operator=(TestThread&& other) noexcept {
    if (this != &other) {
        // Assigning over a std::thread that is still joinable would call std::terminate.
        if (thread_.joinable())
            thread_.detach();
        thread_ = std::move(other.thread_);
        failed_ = std::move(other.failed_);
    }
    return *this;
}

TestThread::~TestThread() {
    if (thread_.joinable())
        thread_.detach();
}

bool TestThread::join() {
    if (thread_.joinable())
        thread_.join();
    // Read after the join, which makes the thread's write visible; a moved-from handle has no flag
    // and returns true.
    return failed_ == nullptr || !*failed_;
}

}  // namespace run_front_end
