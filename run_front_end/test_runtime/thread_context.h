#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "run_front_end/source_location.h"

namespace run_front_end {

// A test's captured output: everything its threads print while capture is on, in write
// order. Shared by the test's worker and every thread the test starts.
class CaptureBuffer {
  public:
    void append(std::string_view bytes);
    std::string contents() const;

  private:
    mutable std::mutex lock_;
    std::string bytes_;
};

// Per-thread state of the run front end.
namespace this_thread {

// The thread's own name (worker threads carry their test's name), or nothing. Names are
// the tests' names, which live as long as the program.
std::optional<std::string_view> name();

// The capture buffer of the calling thread, or null when its output is not captured.
std::shared_ptr<CaptureBuffer> capture();
// Installs `buffer` (null removes capture) and returns the previous one.
std::shared_ptr<CaptureBuffer> set_capture(std::shared_ptr<CaptureBuffer> buffer);

// Where the test that the calling thread works for is declared: set on a test's worker (see
// WorkerState) and handed to every thread started from a thread that has it; nothing on other
// threads.
const std::optional<SourceLocation>& test_location();

// What a thread started by the calling thread takes over from it: its test and its capture
// buffer. Nothing when the calling thread works for no test; never creates thread state.
struct InheritedTestContext {
    SourceLocation test_location;
    std::shared_ptr<CaptureBuffer> capture;
};
std::optional<InheritedTestContext> context_for_new_thread();
// Makes the calling thread one that works for the context's test.
void adopt(InheritedTestContext context);

struct ThreadState;

// The state of a test's worker, made ahead by the thread that starts it and freed there after
// the worker ends: so a worker whose test prints nothing allocates and frees nothing, which
// spares it the allocator's set-up for each new thread.
class WorkerState {
  public:
    WorkerState(std::optional<std::string_view> name, std::shared_ptr<CaptureBuffer> capture,
                SourceLocation test_location);
    ~WorkerState();
    WorkerState(const WorkerState&) = delete;
    WorkerState& operator=(const WorkerState&) = delete;

  private:
    friend class WorkerStateInUse;
    std::unique_ptr<ThreadState> state_;
};

// Makes a worker state the calling thread's own while it lives; the thread's earlier state
// comes back after.
class WorkerStateInUse {
  public:
    explicit WorkerStateInUse(WorkerState& state);
    ~WorkerStateInUse();
    WorkerStateInUse(const WorkerStateInUse&) = delete;
    WorkerStateInUse& operator=(const WorkerStateInUse&) = delete;

  private:
    ThreadState* previous_;
};

// Where the last failure stop raised on this thread was raised; cleared when it is caught.
std::optional<SourceLocation>& travelling_stop_location();

// Whether the thread is writing a failure report right now.
bool& writing_report();

}  // namespace this_thread
}  // namespace run_front_end
