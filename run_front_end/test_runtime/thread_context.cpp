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

// Reports a thread that ended inside the function a test started it with (see
// set_early_end_reporter).
std::atomic<void (*)(const TestRecord&)> g_early_end_reporter{nullptr};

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

void TestRecord::remove_temp_dir() {
    std::filesystem::path made;
    {
        std::lock_guard<std::mutex> guard(lock_);
        made.swap(temp_dir_);
    }
    if (!made.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    }
}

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

void TestRecord::note_check_failure(const std::string& message) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!first_check_failure_)
        first_check_failure_ = message;
}

std::optional<std::string> TestRecord::first_check_failure() const {
    std::lock_guard<std::mutex> guard(lock_);
    return first_check_failure_;
}

void TestRecord::set_row_text(std::string text) {
    std::lock_guard<std::mutex> guard(lock_);
    row_text_ = std::move(text);
}

std::string TestRecord::row_text() const {
    std::lock_guard<std::mutex> guard(lock_);
    return row_text_;
}

void TestRecord::watch_started_function(std::shared_ptr<StartedFunction> function) {
    std::lock_guard<std::mutex> guard(lock_);
    if (handed_over_)
        return;
    // Those that returned need no more watching: a test that starts many threads keeps few.
    std::erase_if(started_functions_, [](const std::shared_ptr<StartedFunction>& started) {
        return started->returned.load();
    });
    started_functions_.push_back(std::move(function));
}

std::optional<std::string> TestRecord::hand_over() {
    bool ended_silently = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const std::shared_ptr<StartedFunction>& started : started_functions_)
            ended_silently |= !started->returned.load() && started->watch->ended();
        started_functions_.clear();
    }
    // The thread that ended ran nothing more: its report is written here, on the worker.
    if (ended_silently) {
        if (const auto report = g_early_end_reporter.load())
            report(*this);
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (ended_silently && !helper_failure_)
        helper_failure_ = kThreadEndedWithoutReturning;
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
    std::shared_ptr<TestRecord::StartedFunction> started_function;
};

namespace {

// Held through a plain pointer and released by the platform when the thread ends:
// thread-local objects with destructors are not reliably torn down on every platform.
thread_local ThreadState* t_state = nullptr;

void release(void* state) {
    auto* const ending = static_cast<ThreadState*>(state);
    const auto& started = ending->started_function;
    if (started && !started->returned.exchange(true) && ending->test) {
        if (const auto report = g_early_end_reporter.load())
            report(*ending->test);
        (void)ending->test->note_helper_failure(kThreadEndedWithoutReturning);
    }
    // Whatever runs on the thread after this (on some systems the destructors of its
    // thread_local objects) finds no state rather than a freed one.
    if (t_state == ending)
        t_state = nullptr;
    delete ending;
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

void begin_started_function() {
    ThreadState& current = state();
    if (!current.test)
        return;
    auto function = std::make_shared<TestRecord::StartedFunction>();
    function->watch = platform::watch_this_thread_end();
    if (function->watch)
        current.test->watch_started_function(function);
    current.started_function = std::move(function);
}

void set_early_end_reporter(void (*report)(const TestRecord& test)) {
    g_early_end_reporter.store(report);
}

void end_started_function() {
    if (t_state != nullptr && t_state->started_function)
        t_state->started_function->returned.store(true);
}

WorkerState::WorkerState(std::optional<std::string_view> name, std::shared_ptr<TestRecord> test)
    : state_(std::make_unique<ThreadState>()) {
    state_->name = name;
    if (test)
        state_->capture = test->capture();
    state_->test = std::move(test);
}

WorkerState::~WorkerState() = default;

void WorkerState::keep_for_thread_end() {
    t_state = state_.get();
}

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
