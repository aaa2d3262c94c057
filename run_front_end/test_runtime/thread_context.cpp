#include "thread_context.h"

#include <algorithm>

#include "platform.h"

namespace run_front_end {

namespace {

// A block grows like a text up to this size; then a new block begins. Large enough that the
// chain stays short, small enough that joining it needs little more than its bytes.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
// Room left at the end of a joined text, so that a short note appended to it (the message of
// a failure) does not make it move.
constexpr std::size_t kJoinedSlack = 256;

}  // namespace

void CaptureBuffer::append(std::string_view bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    size_ += bytes.size();
    if (!blocks_.empty()) {
        std::string& last = blocks_.back();
        if (last.size() + bytes.size() <= std::max(last.capacity(), kBlockSize)) {
            last.append(bytes);
            return;
        }
    }
    // The first block grows from nothing, so that a test that prints little holds little.
    std::string& block = blocks_.emplace_back();
    if (blocks_.size() > 1)
        block.reserve(std::max(bytes.size(), kBlockSize));
    block.append(bytes);
}

std::string CaptureBuffer::contents() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::string joined;
    joined.reserve(size_);
    for (const std::string& block : blocks_)
        joined += block;
    return joined;
}

std::string CaptureBuffer::take() {
    std::vector<std::string> blocks;
    std::size_t size = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        blocks.swap(blocks_);
        std::swap(size, size_);
    }
    if (blocks.size() == 1 && blocks.front().capacity() >= size + kJoinedSlack)
        return std::move(blocks.front());
    std::string joined;
    joined.reserve(size + kJoinedSlack);
    for (std::string& block : blocks) {
        joined += block;
        std::string().swap(block);
    }
    return joined;
}

TestRecord::TestRecord(const TestDescriptor& test, std::size_t test_id,
                       std::shared_ptr<CaptureBuffer> capture,
                       std::shared_ptr<std::atomic<bool>> late_failures)
    : descriptor_(test),
      test_id_(test_id),
      capture_(std::move(capture)),
      late_failures_(std::move(late_failures)) {}

SourceLocation TestRecord::location() const {
    return SourceLocation{std::string(descriptor_.source_path), descriptor_.start_line,
                          descriptor_.start_col};
}

bool TestRecord::note_helper_failure(const std::string& message) {
    std::lock_guard<std::mutex> guard(lock_);
    if (handed_over_) {
        if (late_failures_)
            late_failures_->store(true);
        return false;
    }
    if (!helper_failure_)
        helper_failure_ = message;
    return true;
}

void TestRecord::note_going_on_failure(const std::string& message) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!going_on_failure_)
        going_on_failure_ = message;
}

std::optional<std::string> TestRecord::going_on_failure() const {
    std::lock_guard<std::mutex> guard(lock_);
    return going_on_failure_;
}

void TestRecord::set_row_text(std::string text) {
    std::lock_guard<std::mutex> guard(lock_);
    row_text_ = std::move(text);
}

std::string TestRecord::row_text() const {
    std::lock_guard<std::mutex> guard(lock_);
    return row_text_;
}

std::optional<std::string> TestRecord::hand_over() {
    std::lock_guard<std::mutex> guard(lock_);
    handed_over_ = true;
    return std::move(helper_failure_);
}

bool TestRecord::handed_over() const {
    std::lock_guard<std::mutex> guard(lock_);
    return handed_over_;
}

namespace this_thread {

struct ThreadState {
    std::optional<std::string_view> name;
    std::shared_ptr<CaptureBuffer> capture;
    bool writing_report = false;
    std::optional<SourceLocation> travelling_stop_location;
    std::shared_ptr<TestRecord> test;
    bool started_by_test = false;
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

TestRecord* test() {
    return t_state != nullptr ? t_state->test.get() : nullptr;
}

bool started_by_test() {
    return t_state != nullptr && t_state->started_by_test;
}

std::optional<SourceLocation> test_location() {
    if (t_state == nullptr || !t_state->test)
        return std::nullopt;
    return t_state->test->location();
}

std::optional<InheritedTestContext> context_for_new_thread() {
    if (t_state == nullptr || !t_state->test)
        return std::nullopt;
    return InheritedTestContext{t_state->test, t_state->capture};
}

void adopt(InheritedTestContext context) {
    ThreadState& adopting = state();
    adopting.test = std::move(context.test);
    adopting.capture = std::move(context.capture);
    adopting.started_by_test = true;
}

WorkerState::WorkerState(std::optional<std::string_view> name, std::shared_ptr<TestRecord> test)
    : state_(std::make_unique<ThreadState>()) {
    state_->name = name;
    if (test)
        state_->capture = test->capture();
    state_->test = std::move(test);
}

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
