#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "run_front_end/source_location.h"
#include "run_front_end/test_descriptor.h"

namespace run_front_end {

// A test's captured output: everything its threads print while capture is on, in write
// order. Shared by the test's worker and every thread the test starts.
//
// The bytes are a chain of blocks of at most about 1 MiB, so that growing never copies what
// is held and never holds it twice; take() joins them into one text, letting go of each
// block as it is copied. A test that prints 100 MB costs about 100 MB.
class CaptureBuffer {
  public:
    void append(std::string_view bytes);
    // A copy of everything captured so far.
    std::string contents() const;
    // Everything captured so far, which the buffer no longer holds. What is appended later
    // starts anew.
    std::string take();
    // Calls `write` with each block in order (for the paths that must not allocate much).
    template <typename Write>
    void for_each_block(Write write) const {
        std::lock_guard<std::mutex> guard(lock_);
        for (const std::string& block : blocks_)
            write(std::string_view(block));
    }

  private:
    mutable std::mutex lock_;
    std::vector<std::string> blocks_;
    std::size_t size_ = 0;
};

// The failure of a test one of whose threads ended inside the function the test started it
// with: by a thread exit, a cancellation, or silently.
inline constexpr const char* kThreadEndedWithoutReturning =
    "a thread the test started ended without returning";

// One launched test as every thread working for it sees it: the worker, and each thread the
// test starts. It outlives the test while such a thread lives on.
class TestRecord {
  public:
    // `capture`: the test's buffer, null when output is not captured. `late_failures`: set
    // when a failure comes from one of the test's threads after its result was handed over;
    // shared by every test of a run.
    TestRecord(const TestDescriptor& test, std::size_t test_id,
               std::shared_ptr<CaptureBuffer> capture,
               std::shared_ptr<std::atomic<bool>> late_failures);

    const TestDescriptor& descriptor() const { return descriptor_; }
    std::size_t test_id() const { return test_id_; }
    const std::shared_ptr<CaptureBuffer>& capture() const { return capture_; }
    // Where the test is declared: the place of reports that know no better one.
    SourceLocation location() const;

    // Notes a failure on a thread the test started. True when the test's result was not yet
    // handed over: the failure then fails the test. False when it came too late for that; the
    // run's late-failure flag is then set.
    bool note_helper_failure(const std::string& message);
    // The function a thread the test started runs: whether it returned, and a watch on the
    // thread's end where the system can end a thread without its clean-up.
    struct StartedFunction {
        std::atomic<bool> returned{false};
        std::unique_ptr<platform::ThreadEndWatch> watch;
    };
    // Keeps the function's watch until the result is handed over: a thread that ended by then
    // without its function returning fails the test.
    void watch_started_function(std::shared_ptr<StartedFunction> function);

    // Notes a failed check of the worker, one that stops it or one that lets it go on, as it
    // is reported: the first one is the test's failure message, whatever catches the stop
    // afterwards (a `catch (...)` of the test's own code cannot turn it into a pass).
    void note_check_failure(const std::string& message);
    // The message of the worker's first failed check, if any.
    std::optional<std::string> first_check_failure() const;

    // Ends the time in which the test's threads can still fail it, and returns the first
    // failure of one of them, if any. Called by the worker just before it hands over the result.
    std::optional<std::string> hand_over();
    bool handed_over() const;

    // Where the test's files go, as a test engine says (empty: not said). Set before the test
    // starts.
    struct FileRoots {
        std::string temp;                // TEST_TMPDIR
        std::string undeclared_outputs;  // TEST_UNDECLARED_OUTPUTS_DIR
    };
    void set_file_roots(FileRoots roots) { file_roots_ = std::move(roots); }
    const FileRoots& file_roots() const { return file_roots_; }
    // The test's own temporary directory: made by `make(file_roots().temp)` on the first call.
    template <typename Make>
    std::filesystem::path temp_dir(Make make) {
        std::lock_guard<std::mutex> guard(lock_);
        if (temp_dir_.empty())
            temp_dir_ = make(file_roots_.temp);
        return temp_dir_;
    }
    // Removes the test's temporary directory, if one was made; errors are ignored.
    void remove_temp_dir();

    // The values of the row that a row test runs, as checks render them, shown under its
    // failure messages; empty for other tests. Set on the worker before the body runs.
    void set_row_text(std::string text);
    std::string row_text() const;

  private:
    const TestDescriptor descriptor_;
    const std::size_t test_id_;
    const std::shared_ptr<CaptureBuffer> capture_;
    const std::shared_ptr<std::atomic<bool>> late_failures_;
    mutable std::mutex lock_;
    bool handed_over_ = false;
    std::optional<std::string> helper_failure_;
    std::vector<std::shared_ptr<StartedFunction>> started_functions_;
    std::optional<std::string> first_check_failure_;
    std::string row_text_;
    FileRoots file_roots_;
    std::filesystem::path temp_dir_;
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

// The test the calling thread works for: set on a test's worker (see WorkerState) and handed
// to every thread started from a thread that has it; null on other threads. Never creates
// thread state, so it may be asked from a fault handler.
TestRecord* test();
// Whether the calling thread is one that a test started (not the test's worker).
bool started_by_test();
// Where the test that the calling thread works for is declared; nothing on other threads.
std::optional<SourceLocation> test_location();

// What a thread started by the calling thread takes over from it: its test and its capture
// buffer. Nothing when the calling thread works for no test; never creates thread state.
struct InheritedTestContext {
    std::shared_ptr<TestRecord> test;
    std::shared_ptr<CaptureBuffer> capture;
};
std::optional<InheritedTestContext> context_for_new_thread();
// Makes the calling thread one that works for the context's test.
void adopt(InheritedTestContext context);
// Mark the start and the return of the function that the calling thread, one a test started,
// runs for the test. A thread that ends in between fails the test.
void begin_started_function();
void end_started_function();
// What reports, into the test's output, a thread of the test that ended inside its started
// function: called on that thread when it runs its clean-up, else on the worker that finds it
// ended when it hands over the result.
void set_early_end_reporter(void (*report)(const TestRecord& test));

struct ThreadState;

// The state of a test's worker, made ahead by the thread that starts it and freed there after
// the worker ends: so a worker whose test prints nothing allocates and frees nothing, which
// spares it the allocator's set-up for each new thread.
class WorkerState {
  public:
    // The worker's thread takes the test's capture buffer.
    WorkerState(std::optional<std::string_view> name, std::shared_ptr<TestRecord> test);
    ~WorkerState();
    WorkerState(const WorkerState&) = delete;
    WorkerState& operator=(const WorkerState&) = delete;

    // Makes the state the calling thread's for the rest of the thread's life: the destructors
    // of the thread's thread_local objects, which run after its function, still work for the
    // test. A fault there names the test and shows what they printed; else their output, which
    // comes after the test's result, is not shown. The state must outlive the thread.
    void keep_for_thread_end();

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
