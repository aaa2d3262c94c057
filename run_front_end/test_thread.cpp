/*
 * Runs a body on its own thread under its creator's output capture, and turns a failure stop there
 * into the result of join().
 */
#include "test_thread.h"

#include "failure_reports.h"
#include "thread_context.h"

namespace run_front_end {

TestThread::TestThread(std::function<void()> body) : failed_(std::make_shared<bool>(false)) {
    thread_ =
        std::thread([body = std::move(body), capture = this_thread::capture(), failed = failed_] {
            this_thread::set_capture(capture);
            try {
                body();
            } catch (const FailureStop&) {
                *failed = true;  // its report is already written
                this_thread::travelling_stop_location().reset();
            }
            this_thread::set_capture(nullptr);
        });
}

TestThread::~TestThread() {
    // The running thread holds its own reference to the flag, so it can still set it after this
    // object is gone.
    if (thread_.joinable())
        thread_.detach();
}

bool TestThread::join() {
    if (thread_.joinable())
        thread_.join();
    return !*failed_;
}

}  // namespace run_front_end
