#include "thread_context.h"

#include "platform.h"

namespace run_front_end {

void CaptureBuffer::append(std::string_view bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    bytes_.append(bytes);
}

std::string CaptureBuffer::contents() const {
    std::lock_guard<std::mutex> guard(lock_);
    return bytes_;
}

namespace this_thread {

struct ThreadState {
    std::optional<std::string_view> name;
    std::shared_ptr<CaptureBuffer> capture;
    bool writing_report = false;
    std::optional<SourceLocation> travelling_stop_location;
    std::optional<SourceLocation> test_location;
};

namespace {

// Held through a plain pointer and released by the platform when the thread ends:
// thread-local objects with destructors are not reliably torn down on every platform.
thread_local ThreadState* t_state = nullptr;

void release(void* state) {
    delete static_cast<ThreadState*>(state);
}

ThreadState& state() {
    if (t_state == nullptr) {
        t_state = new ThreadState();
        platform::set_thread_exit_cleanup(&release, t_state);
    }
    return *t_state;
}

}  // namespace

std::optional<std::string_view> name() {
    return state().name;
}

std::shared_ptr<CaptureBuffer> capture() {
    return state().capture;
}
std::shared_ptr<CaptureBuffer> set_capture(std::shared_ptr<CaptureBuffer> buffer) {
    std::swap(state().capture, buffer);
    return buffer;
}

const std::optional<SourceLocation>& test_location() {
    return state().test_location;
}
std::optional<InheritedTestContext> context_for_new_thread() {
    if (t_state == nullptr || !t_state->test_location)
        return std::nullopt;
    return InheritedTestContext{*t_state->test_location, t_state->capture};
}

void adopt(InheritedTestContext context) {
    ThreadState& adopting = state();
    adopting.test_location = std::move(context.test_location);
    adopting.capture = std::move(context.capture);
}

WorkerState::WorkerState(std::optional<std::string_view> name,
                         std::shared_ptr<CaptureBuffer> capture, SourceLocation test_location)
    : state_(std::make_unique<ThreadState>(
          ThreadState{name, std::move(capture), false, std::nullopt, std::move(test_location)})) {}

WorkerState::~WorkerState() = default;

WorkerStateInUse::WorkerStateInUse(WorkerState& state) : previous_(t_state) {
    t_state = state.state_.get();
}

WorkerStateInUse::~WorkerStateInUse() {
    t_state = previous_;
}

std::optional<SourceLocation>& travelling_stop_location() {
    return state().travelling_stop_location;
}

bool& writing_report() {
    return state().writing_report;
}

}  // namespace this_thread
}  // namespace run_front_end
