#include "run_control.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "completion_channel.h"
#include "concurrency.h"
#include "console_reports.h"
#include "console_streams.h"
#include "environment_names.h"
#include "exception_names.h"
#include "failure_reports.h"
#include "forked_report.h"
#include "json_reports.h"
#include "junit_reports.h"
#include "log_file.h"
#include "number_parsing.h"
#include "outcome_decision.h"
#include "pending_report.h"
#include "platform.h"
#include "process_faults.h"
#include "report_formatter.h"
#include "run_front_end/run_seed.h"
#include "run_front_end/skip.h"
#include "run_front_end/test_registration.h"
#include "run_records.h"
#include "section_passes.h"
#include "selection.h"
#include "suite_steps.h"
#include "thread_context.h"
#include "time_text.h"

namespace run_front_end {
namespace {

using Clock = std::chrono::steady_clock;

Duration since(std::uint64_t start_nanoseconds) {
    return Duration(
        static_cast<Duration::rep>(platform::monotonic_nanoseconds() - start_nanoseconds));
}

// A test waiting to be launched: its id is its place in the selection before shuffling. The
// descriptor stays in the selection, which outlives the queue.
struct PendingTest {
    std::size_t test_id = 0;
    const TestDescriptor* descriptor = nullptr;
};

// What a worker needs of the options: a copy, since a worker abandoned by a fail-fast stop
// may outlive the run and its options.
struct WorkerSettings {
    bool no_capture = false;
    std::optional<TimeLimits> time_limits;
    bool ensure_time = false;
    bool run_benchmarks = false;
    TestRecord::FileRoots file_roots;

    explicit WorkerSettings(const RunOptions& options)
        : no_capture(options.no_capture),
          time_limits(options.time_limits),
          ensure_time(options.ensure_time),
          run_benchmarks(options.run_benchmarks),
          file_roots{options.engine_temp_dir.value_or(std::string()),
                     options.undeclared_outputs_dir.value_or(std::string())} {}
};

// What every worker of a run shares, held by each: the settings, where completions go, and
// whether a thread that a test started failed after its test's result was handed over.
struct WorkerShared {
    WorkerShared(const RunOptions& options, std::size_t in_flight)
        : settings(options), channel(in_flight) {}

    const WorkerSettings settings;
    CompletionChannel channel;
    const std::shared_ptr<std::atomic<bool>> late_failures =
        std::make_shared<std::atomic<bool>>(false);
};

// The record of a test about to be launched, with a fresh capture buffer when output is
// captured.
std::shared_ptr<TestRecord> make_record(std::size_t test_id, const TestDescriptor& test,
                                        const WorkerShared& shared) {
    auto record = std::make_shared<TestRecord>(
        test, test_id, shared.settings.no_capture ? nullptr : std::make_shared<CaptureBuffer>(),
        shared.late_failures);
    record->set_file_roots(shared.settings.file_roots);
    return record;
}

// A launched test as its worker holds it. Everything in it is made on the run thread and
// normally freed there, after the worker's end (see WorkerState). Its own copies, since a
// worker abandoned by a fail-fast stop may outlive the run and its selection.
struct WorkerJob {
    // `name`: the worker thread's own name; nothing for a test run on the run thread.
    WorkerJob(std::shared_ptr<TestRecord> test, std::shared_ptr<WorkerShared> run,
              std::optional<std::string_view> name)
        : record(std::move(test)),
          shared(std::move(run)),
          // Threads the test starts work for it too: they take over its record and buffer.
          state(name, record),
          on_own_thread(name.has_value()) {}

    const std::shared_ptr<TestRecord> record;
    const std::shared_ptr<WorkerShared> shared;
    this_thread::WorkerState state;
    const bool on_own_thread;
};

// The test's output so far, taken out of its buffer: it travels on by moves alone.
std::string captured_so_far(const TestRecord& test) {
    return test.capture() ? test.capture()->take() : std::string();
}

// Hands over the completion of a worker whose thread ended inside the test, before the
// worker could: the run stops on it.
void hand_over_lost_test(WorkerJob& job) {
    (void)job.record->hand_over();
    TestCompletion completion;
    completion.test_id = job.record->test_id();
    completion.descriptor = job.record->descriptor();
    completion.outcome = TestOutcome{TestOutcome::FailedWithMessage,
                                     "the test's thread ended without handing over a result"};
    completion.captured_output = captured_so_far(*job.record);
    completion.thread_ended_without_result = true;
    job.shared->channel.send(std::move(completion));
}

// Runs one test's runner on the calling thread and hands its completion over.
void run_worker_body(WorkerJob& job) {
    const WorkerSettings& options = job.shared->settings;
    const TestDescriptor& test = job.record->descriptor();
    const TestRunner& runner = test.runner;
    const bool measured = options.run_benchmarks && runner.is_benchmark();
    std::optional<TestFailure> failure;
    std::optional<std::string> skip_reason;  // set when the test skipped itself
    std::optional<BenchmarkFigures> figures;
    std::optional<Duration> exec_time;
    {
        this_thread::WorkerStateInUse in_use(job.state);
        const std::uint64_t start = options.time_limits ? platform::monotonic_nanoseconds() : 0;
        // A test's body runs once for each leaf of its sections; a benchmark runs once.
        SectionPasses passes;
        std::optional<this_thread::SectionPassesInUse> passes_in_use;
        if (!runner.is_benchmark())
            passes_in_use.emplace(passes);
        bool another_pass = true;
        while (another_pass) {
            bool ended_by_exception = false;
            try {
                if (runner.is_benchmark()) {
                    Bencher bencher(measured ? Bencher::Mode::Measure : Bencher::Mode::Once);
                    runner.bench(bencher);
                    figures = bencher.figures();
                } else if (runner.test != nullptr) {
                    if (RunnerOutcome result = runner.run(); result && !failure)
                        failure = TestFailure{std::move(*result), {}};
                }
            } catch (const FailureStop& stop) {
                ended_by_exception = true;
                if (!failure)
                    failure = TestFailure{stop.message, {}};
            } catch (const SkipStop& skip) {
                // The test skipped itself: no pass runs after this one.
                skip_reason = skip.reason;
                write_pending_report();
                break;
            } catch (...) {
                if (current_exception_is_foreign())
                    throw;  // the thread exits or is cancelled: its end hands the test over
                // An exception a test lets escape fails it like a failed check, with its text
                // when it carries one.
                ended_by_exception = true;
                const std::optional<std::string> text = current_exception_text();
                if (!failure)
                    failure =
                        TestFailure{text, text ? std::string() : current_exception_type_name()};
                report_escaped_exception(text);
            }
            write_pending_report();
            another_pass = passes_in_use && passes.next_pass(ended_by_exception);
        }
        if (options.time_limits)
            exec_time = since(start);
    }
    // What the test printed through the C streams reaches the console with its test, not
    // whenever the C library's buffer fills (standard output to a pipe is fully buffered).
    std::fflush(stdout);
    // The worker's first failed check is the test's failure, also when the test's own code
    // caught the stop and returned. A thread the test started that failed while the test ran
    // fails the test too.
    if (std::optional<std::string> first_check = job.record->first_check_failure())
        failure = TestFailure{std::move(*first_check), {}};
    if (std::optional<std::string> helper_failure = job.record->hand_over()) {
        if (!failure)
            failure = TestFailure{std::move(*helper_failure), {}};
    }

    TestCompletion completion;
    completion.test_id = job.record->test_id();
    completion.descriptor = test;
    completion.outcome =
        decide_outcome(test, failure, options.time_limits, options.ensure_time, exec_time);
    // A test that skipped itself is ignored, with its reason, unless it failed before.
    if (skip_reason && !failure) {
        completion.outcome = TestOutcome{TestOutcome::Ignored, {}};
        completion.outcome.skipped_at_run_time = true;
        completion.descriptor.ignore_message.reset();
        if (!skip_reason->empty())
            completion.descriptor.ignore_message = detail::keep_name(std::move(*skip_reason));
    }
    if (measured && completion.outcome.kind == TestOutcome::Passed) {
        completion.outcome.kind = TestOutcome::Benchmarked;
        completion.outcome.figures = figures.value_or(BenchmarkFigures{});
        completion.outcome.message = benchmark_summary(completion.outcome.figures);
    }
    completion.exec_time = exec_time;
    completion.captured_output = captured_so_far(*job.record);
    // A failed test's files stay for a look at them.
    if (completion.outcome.kind == TestOutcome::Passed ||
        completion.outcome.kind == TestOutcome::Benchmarked) {
        job.record->remove_temp_dir();
    }
    job.shared->channel.send(std::move(completion));
    // The worker's thread_local objects are destroyed after this, as the thread ends: a crash
    // or an end of the process in their destructors still names the test.
    if (job.on_own_thread)
        job.state.keep_for_thread_end();
}

std::string log_line(const TestDescriptor& test, const TestOutcome& outcome,
                     const std::optional<Duration>& exec_time) {
    std::string word;
    switch (outcome.kind) {
        case TestOutcome::Passed:
            word = "ok";
            break;
        case TestOutcome::Failed:
            word = "failed";
            break;
        case TestOutcome::FailedWithMessage:
            word = "failed: " + outcome.message;
            break;
        case TestOutcome::Ignored:
            word = test.ignore_message ? "ignored: " + std::string(*test.ignore_message)
                                       : std::string("ignored");
            break;
        case TestOutcome::Benchmarked:
            word = "bench";
            break;
        case TestOutcome::TimeLimitExceeded:
            word = "failed (time limit exceeded)";
            break;
    }
    std::string line = word + " " + std::string(test.name);
    if (exec_time)
        line += " <" + test_time_text(*exec_time) + ">";
    return line;
}

// When the run closes its report at the time limit of a test engine: a margin before the
// engine ends the run (a twentieth of the limit, at least a second, at most half of it).
std::optional<Clock::time_point> engine_deadline(const RunOptions& options) {
    if (!options.engine_timeout_seconds)
        return std::nullopt;
    using std::chrono::milliseconds;
    const milliseconds limit(*options.engine_timeout_seconds * 1000);
    const milliseconds margin = std::min(std::max(limit / 20, milliseconds(1000)), limit / 2);
    return Clock::now() + (limit - margin);
}

// The tests launched and not yet reported, each with its record and its thread (null for a
// test ignored or run on the run thread). They are never more than the tests that run at
// once, so a short list searched from the front serves better than a tree. Their names are
// on a board too, for a signal handler to read.
class RunningTests {
  public:
    explicit RunningTests(std::size_t in_flight) : board_(in_flight) { tests_.reserve(in_flight); }

    bool empty() const { return tests_.empty(); }
    std::size_t size() const { return tests_.size(); }
    bool contains(std::size_t test_id) const { return index_of(test_id) < tests_.size(); }
    // `listed`: the test as the selection holds it, which outlives the run.
    void add(std::shared_ptr<TestRecord> test, std::unique_ptr<platform::Thread> thread,
             const TestDescriptor* listed) {
        tests_.push_back({std::move(test), std::move(thread), Clock::now(), listed});
        board_.add(listed);
    }
    platform::Thread* thread_of(std::size_t test_id) const {
        const std::size_t index = index_of(test_id);
        return index < tests_.size() ? tests_[index].thread.get() : nullptr;
    }
    // Takes the test out of the list and hands back its thread.
    std::unique_ptr<platform::Thread> remove(std::size_t test_id) {
        const std::size_t index = index_of(test_id);
        if (index == tests_.size())
            return nullptr;
        std::unique_ptr<platform::Thread> thread = std::move(tests_[index].thread);
        board_.remove(tests_[index].listed);
        tests_.erase(tests_.begin() + static_cast<std::ptrdiff_t>(index));
        return thread;
    }
    void look_for_silent_ends() const {
        for (const Entry& entry : tests_) {
            if (entry.thread)
                entry.thread->look_for_silent_end();
        }
    }
    const RunningBoard& board() const { return board_; }
    // The test launched first, with when it was launched; nothing when none runs.
    std::optional<std::pair<TestRecord*, Clock::time_point>> first_launched() const {
        if (tests_.empty())
            return std::nullopt;
        return std::make_pair(tests_.front().test.get(), tests_.front().launched);
    }
    // The records of the tests, in launch order.
    std::vector<std::shared_ptr<TestRecord>> records() const {
        std::vector<std::shared_ptr<TestRecord>> records;
        for (const Entry& entry : tests_)
            records.push_back(entry.test);
        return records;
    }

  private:
    struct Entry {
        std::shared_ptr<TestRecord> test;
        std::unique_ptr<platform::Thread> thread;
        Clock::time_point launched;
        const TestDescriptor* listed;
    };
    // The test's index in the list, or the list's size when it is not there.
    std::size_t index_of(std::size_t test_id) const {
        std::size_t index = 0;
        while (index < tests_.size() && tests_[index].test->test_id() != test_id)
            ++index;
        return index;
    }

    std::vector<Entry> tests_;
    RunningBoard board_;
};

// The run thread's view of one run: scheduling, the tally and every write. A thread that
// ends the process in a fault closes the report in its place (FaultCloser): the run thread
// holds the run's lock except while it waits, so that such a thread finds the tally and the
// report between two steps.
class Run final : public FaultCloser {
  public:
    Run(const RunOptions& options, const Environment& env, ReportFormatter& formatter,
        std::optional<LogFile> log_file, const RunTuning& tuning, std::size_t in_flight,
        std::uint64_t suite_start)
        : options_(options),
          env_(env),
          formatter_(formatter),
          log_file_(std::move(log_file)),
          tuning_(tuning),
          suite_start_(suite_start),
          shared_(std::make_shared<WorkerShared>(options, in_flight)),
          running_(in_flight) {}

    RunTally& tally() { return tally_; }
    std::unique_lock<std::recursive_mutex> hold() {
        return std::unique_lock<std::recursive_mutex>(lock_);
    }
    // Whether a thread that a test started failed after its test's result was handed over.
    bool failed_late() const { return shared_->late_failures->load(); }

    // From here on benchmarks run: never ignored, and without the fail-fast stop.
    void start_benchmark_pass() {
        benchmark_pass_ = true;
        fail_fast_ = false;
        stop_for_fail_fast_ = false;
    }

    // The caller holds the run (see hold).
    IoStatus serial_loop(std::deque<PendingTest> waiting,
                         std::unique_lock<std::recursive_mutex>& held) {
        waiting_ = std::move(waiting);
        while (!waiting_.empty()) {
            const PendingTest test = waiting_.front();
            waiting_.pop_front();
            // What the tests printed through the C streams comes before the report's line.
            std::fflush(stdout);
            RFE_TRY(formatter_.test_started(*test.descriptor));
            launch(test, held);
            TestCompletion completion;
            if (time_limited()) {
                completion = receive_within_time_limits(test.test_id, held);
            } else {
                // One test at a time: the worker's end is the one wait, as for a bare thread;
                // its completion is in the channel by then.
                platform::Thread* const thread = running_.thread_of(test.test_id);
                held.unlock();
                if (thread != nullptr)
                    thread->join();
                completion = receive_completion_of(test.test_id);
                held.lock();
            }
            std::fflush(stdout);
            const IoStatus reported = report(std::move(completion));
            join_ended_threads(held);
            RFE_TRY(reported);
            if (stop_for_fail_fast_)
                break;
        }
        return IoStatus::success();
    }

    // The caller holds the run (see hold).
    IoStatus parallel_loop(std::deque<PendingTest> waiting, std::size_t concurrency,
                           std::unique_lock<std::recursive_mutex>& held) {
        waiting_ = std::move(waiting);
        // When each running test, in launch order, counts as running long.
        struct Deadline {
            std::size_t test_id;
            const TestDescriptor* descriptor;
            Clock::time_point at;
        };
        std::deque<Deadline> long_running;
        // When the running tests' threads are next looked at for one that ended silently: on
        // a clock of its own, so that a stream of quick tests beside such a thread never
        // puts the look off.
        Clock::time_point next_look = Clock::now() + tuning_.look_for_silent_ends_every;
        while (!running_.empty() || !waiting_.empty()) {
            while (running_.size() < concurrency && !waiting_.empty()) {
                const PendingTest test = waiting_.front();
                waiting_.pop_front();
                const Clock::time_point deadline = Clock::now() + tuning_.long_running_after;
                RFE_TRY(formatter_.test_started(*test.descriptor));
                launch(test, held);
                long_running.push_back({test.test_id, test.descriptor, deadline});
            }
            // An ended test's thread is joined once the next test is on its way: by then it
            // has mostly finished exiting, so the run thread rarely waits for it.
            join_ended_threads(held);
            std::optional<TestCompletion> completion;
            while (!completion) {
                held.unlock();
                completion = shared_->channel.receive_until(std::min(
                    long_running.empty() ? next_look : std::min(next_look, long_running.front().at),
                    next_time_limit()));
                held.lock();
                enforce_time_limits();
                const Clock::time_point now = Clock::now();
                if (now >= next_look) {
                    // A thread found ended sends its test's completion, taken in a later turn.
                    running_.look_for_silent_ends();
                    next_look = now + tuning_.look_for_silent_ends_every;
                }
                while (!long_running.empty() && long_running.front().at <= now) {
                    const Deadline passed = std::move(long_running.front());
                    long_running.pop_front();
                    if (running_.contains(passed.test_id)) {
                        RFE_TRY(formatter_.test_running_long(*passed.descriptor));
                    }
                }
            }
            RFE_TRY(report(std::move(*completion)));
            // Tests still running are abandoned: the channel outlives them.
            if (stop_for_fail_fast_)
                break;
            // Ended tests leave the deadlines at the front at once, so that the deadlines
            // kept stay about as many as the tests running, not as those of the last minute.
            while (!long_running.empty() && !running_.contains(long_running.front().test_id))
                long_running.pop_front();
        }
        join_ended_threads(held);
        return IoStatus::success();
    }

    // Writes the closing report; the caller holds the run.
    ReportFormatter::EndResult end() {
        closed_ = true;
        tally_.suite_time = since(suite_start_);
        // Nothing a test printed through the C streams comes after the summary.
        std::fflush(stdout);
        return formatter_.end_run(tally_);
    }

    // Whether tests the run launched are still running: a fail-fast stop left them.
    bool tests_left_running() const { return !running_.empty(); }

    std::vector<std::string> running_test_names() override {
        std::unique_lock<std::recursive_mutex> held(lock_, std::defer_lock);
        std::vector<std::string> names;
        if (!lock_for_fault(held))
            return names;
        for (const std::shared_ptr<TestRecord>& test : running_.records())
            names.emplace_back(test->descriptor().name);
        return names;
    }

    const RunningBoard& running_board() const override { return running_.board(); }

    // A test engine's JUnit file counts too: an abort must put it in place.
    bool report_is_a_document() const override {
        return options_.format == ReportFormat::Json || options_.format == ReportFormat::Junit ||
               options_.junit_file.has_value();
    }

    void close_after_fault(const FaultEnd& fault) override {
        TestRecord* const test = fault.test;
        std::unique_lock<std::recursive_mutex> held(lock_, std::defer_lock);
        if (!lock_for_fault(held))
            return;
        // Kept until the process ends, which the caller brings about: the run thread writes
        // nothing after the closing report.
        held.release();
        if (closed_)
            return;
        closed_ = true;
        std::vector<std::shared_ptr<TestRecord>> failing;
        for (const std::shared_ptr<TestRecord>& running : running_.records()) {
            if (test == nullptr || running.get() == test)
                failing.push_back(running);
        }
        if (test != nullptr && failing.empty()) {
            // Its result was reported already (a thread it started lived on): the run fails
            // all the same.
            ++tally_.failed;
            tally_.failures.push_back(
                ReportedTest{test->descriptor(), captured_so_far(*test) + "note: " + fault.reason});
        }
        for (const std::shared_ptr<TestRecord>& running : failing) {
            TestCompletion completion;
            completion.test_id = running->test_id();
            completion.descriptor = running->descriptor();
            completion.outcome = TestOutcome{TestOutcome::FailedWithMessage, fault.reason};
            completion.outcome.failure_type = fault.failure_type;
            completion.captured_output = captured_so_far(*running);
            completion.message_in_output = fault.reason_reported && running.get() == test;
            if (!report(std::move(completion)).ok())
                return;
        }
        // Every other selected test is listed too, as never run, so that the counts of the
        // documents match the tests they list.
        for (const std::shared_ptr<TestRecord>& running : running_.records()) {
            tally_.not_run.push_back(UnfinishedTest{
                running->descriptor(), "the run ended before this test finished: " + fault.what});
        }
        for (const PendingTest& waiting : waiting_) {
            tally_.not_run.push_back(UnfinishedTest{
                *waiting.descriptor, "the run ended before this test started: " + fault.what});
        }
        (void)end();
    }

  private:
    // How long the thread of a fault waits for the run thread to finish its step.
    static constexpr std::chrono::seconds kFaultWait{3};

    // Takes the run's lock for the thread of a fault, unless the run thread keeps it longer
    // than kFaultWait (blocked on a write, say). Tries again and again rather than waiting
    // with a deadline, which not every checking tool follows.
    static bool lock_for_fault(std::unique_lock<std::recursive_mutex>& held) {
        const Clock::time_point deadline = Clock::now() + kFaultWait;
        while (!held.try_lock()) {
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool time_limited() const {
        return options_.test_timeout_seconds.has_value() || run_deadline_.has_value();
    }

    // When the next time limit runs out: that of the test launched first, or the run's.
    Clock::time_point next_time_limit() const {
        Clock::time_point next = Clock::time_point::max();
        if (options_.test_timeout_seconds) {
            if (const auto first = running_.first_launched())
                next = first->second + std::chrono::seconds(*options_.test_timeout_seconds);
        }
        if (run_deadline_)
            next = std::min(next, *run_deadline_);
        return next;
    }

    // Ends the run when a time limit has run out: the run's, failing every test still
    // running, or that of the test launched first. The hung test's thread is left as it is.
    void enforce_time_limits() {
        const Clock::time_point now = Clock::now();
        if (run_deadline_ && now >= *run_deadline_) {
            std::string names;
            for (const std::shared_ptr<TestRecord>& test : running_.records())
                names += (names.empty() ? " while tests ran: " : ", ") +
                         std::string(test->descriptor().name);
            end_run_at_time_limit(nullptr,
                                  "the run reached the time limit of its test engine (" +
                                      std::string(env_names::kEngineTimeout) + "=" +
                                      std::to_string(*options_.engine_timeout_seconds) + ")" +
                                      names,
                                  "the run reached the time limit of its test engine while the "
                                  "test ran");
        }
        if (!options_.test_timeout_seconds)
            return;
        const auto first = running_.first_launched();
        const std::chrono::seconds limit(*options_.test_timeout_seconds);
        if (first && now >= first->second + limit) {
            const std::string limit_text = std::to_string(*options_.test_timeout_seconds) + "s (" +
                                           std::string(env_names::kTestTimeout) + ")";
            end_run_at_time_limit(first->first,
                                  "test " + std::string(first->first->descriptor().name) +
                                      " ran over its time limit of " + limit_text,
                                  "the test ran over its time limit of " + limit_text);
        }
    }

    // The completion of the test just launched, waited for within the time limits. The test's
    // thread is looked at now and then for a silent end, which no completion would tell.
    TestCompletion receive_within_time_limits(std::size_t test_id,
                                              std::unique_lock<std::recursive_mutex>& held) {
        Clock::time_point next_look = Clock::now() + tuning_.look_for_silent_ends_every;
        for (;;) {
            held.unlock();
            std::optional<TestCompletion> completion =
                shared_->channel.receive_until(std::min(next_look, next_time_limit()));
            held.lock();
            if (completion) {
                if (completion->test_id == test_id)
                    return std::move(*completion);
                continue;  // of a test abandoned by a fail-fast stop
            }
            enforce_time_limits();
            if (Clock::now() >= next_look) {
                running_.look_for_silent_ends();
                next_look = Clock::now() + tuning_.look_for_silent_ends_every;
            }
        }
    }

    void launch(const PendingTest& test, std::unique_lock<std::recursive_mutex>& held) {
        const TestDescriptor& descriptor = *test.descriptor;
        std::shared_ptr<TestRecord> record = make_record(test.test_id, descriptor, *shared_);
        if (!benchmark_pass_ && (!options_.run_tests || descriptor.ignore)) {
            running_.add(std::move(record), nullptr, &descriptor);
            TestCompletion completion;
            completion.test_id = test.test_id;
            completion.descriptor = descriptor;
            completion.outcome = TestOutcome{TestOutcome::Ignored, {}};
            shared_->channel.send(std::move(completion));
            return;
        }
        auto job = std::make_shared<WorkerJob>(record, shared_, descriptor.name);
        platform::ThreadStart started = platform::start_thread(
            descriptor.name, stack_size_, [job] { run_worker_body(*job); },
            [job] { hand_over_lost_test(*job); });
        if (started.thread) {
            running_.add(std::move(record), std::move(started.thread), &descriptor);
            return;
        }
        if (started.failure && started.failure->would_block) {
            // No thread to be had right now: run the test here instead.
            running_.add(record, nullptr, &descriptor);
            WorkerJob here(record, shared_, std::nullopt);
            held.unlock();
            run_worker_body(here);
            held.lock();
            return;
        }
        raise_failure("failed to spawn thread to run test: " +
                      (started.failure ? started.failure->description : std::string()));
    }

    // The completion of the test just launched. Completions of tests abandoned by a fail-fast
    // stop may still come (a benchmark pass follows such a stop): they are never reported.
    TestCompletion receive_completion_of(std::size_t test_id) {
        for (;;) {
            TestCompletion completion = shared_->channel.receive();
            if (completion.test_id == test_id)
                return completion;
        }
    }

    // The threads of tests whose completion has come: they have ended or are ending, so the
    // join is short. (A run cut short by a write error leaves them to be detached.)
    void join_ended_threads(std::unique_lock<std::recursive_mutex>& held) {
        if (ended_threads_.empty())
            return;
        std::vector<std::unique_ptr<platform::Thread>> ended = std::move(ended_threads_);
        ended_threads_.clear();
        held.unlock();
        for (const std::unique_ptr<platform::Thread>& thread : ended)
            thread->join();
        held.lock();
    }

    IoStatus report(TestCompletion completion) {
        if (std::unique_ptr<platform::Thread> thread = running_.remove(completion.test_id))
            ended_threads_.push_back(std::move(thread));
        if (log_file_) {
            RFE_TRY(log_file_->write_line(
                log_line(completion.descriptor, completion.outcome, completion.exec_time)));
        }
        RFE_TRY(formatter_.test_finished(completion.descriptor, completion.outcome,
                                         completion.exec_time, completion.captured_output, tally_));
        ReportedTest reported{completion.descriptor, std::move(completion.captured_output)};
        switch (completion.outcome.kind) {
            case TestOutcome::Passed:
                ++tally_.passed;
                // Only the successes section (--show-output) lists passed tests.
                if (options_.show_output)
                    tally_.successes.push_back(std::move(reported));
                break;
            case TestOutcome::Failed:
                ++tally_.failed;
                tally_.failures.push_back(std::move(reported));
                break;
            case TestOutcome::FailedWithMessage:
                ++tally_.failed;
                if (!completion.message_in_output)
                    reported.captured_output += "note: " + completion.outcome.message;
                tally_.failures.push_back(std::move(reported));
                break;
            case TestOutcome::Ignored:
                ++tally_.ignored;
                tally_.ignores.push_back(std::move(reported));
                break;
            case TestOutcome::Benchmarked:
                ++tally_.measured;
                break;
            case TestOutcome::TimeLimitExceeded:
                ++tally_.failed;
                tally_.time_failures.push_back(std::move(reported));
                break;
        }
        if (fail_fast_ && completion.outcome.is_failing())
            stop_for_fail_fast_ = true;
        if (completion.thread_ended_without_result) {
            // Its worker is gone without a word: the run cannot go on. The report is closed
            // first, then the main thread stops with a failure report that names the test.
            RFE_TRY(end().status);
            const TestDescriptor& lost = completion.descriptor;
            raise_failure(
                "test " + std::string(lost.name) +
                    " ended its thread without handing over a result",
                SourceLocation{std::string(lost.source_path), lost.start_line, lost.start_col});
        }
        return IoStatus::success();
    }

    const RunOptions& options_;
    const Environment& env_;
    ReportFormatter& formatter_;
    std::optional<LogFile> log_file_;
    const RunTuning& tuning_;
    const std::uint64_t suite_start_;
    RunTally tally_;
    // Workers abandoned by a fail-fast stop may outlive the run: they share this with it.
    const std::shared_ptr<WorkerShared> shared_;
    RunningTests running_;
    const std::optional<Clock::time_point> run_deadline_ = engine_deadline(options_);
    std::vector<std::unique_ptr<platform::Thread>> ended_threads_;
    // The tests not launched yet, in launch order.
    std::deque<PendingTest> waiting_;
    const std::size_t stack_size_ = worker_stack_size(env_);
    bool fail_fast_ = options_.fail_fast;
    bool benchmark_pass_ = false;
    bool stop_for_fail_fast_ = false;
    // Held by the run thread except while it waits; recursive, since a fault on the run
    // thread itself closes the report from inside a step.
    std::recursive_mutex lock_;
    bool closed_ = false;  // the report was closed after a fault
};

// The machine-readable formats write to the plain output: they never colour.
std::unique_ptr<ReportFormatter> make_formatter(const RunOptions& options, ColourTerminal& out,
                                                ConsoleReportSettings settings) {
    switch (options.format) {
        case ReportFormat::Terse:
            return std::make_unique<TerseFormatter>(out, std::move(settings));
        case ReportFormat::Json:
            return std::make_unique<JsonReportWriter>(out);
        case ReportFormat::Junit:
            return std::make_unique<JunitReportWriter>(out);
        case ReportFormat::Pretty:
            break;
    }
    return std::make_unique<PrettyFormatter>(out, std::move(settings));
}

// The byte length of the longest benchmark name in the table.
std::size_t benchmark_name_width(std::span<const TestDescriptor> tests) {
    std::size_t width = 0;
    for (const TestDescriptor& test : tests) {
        if (test.runner.is_benchmark())
            width = std::max(width, test.name.size());
    }
    return width;
}

}  // namespace

namespace {

// Runs the suite's set-ups or tear-downs on the run thread. What they print, and the report of
// a check that fails there, is held while they run and written after: to standard output
// beside a console report, to standard error beside a document (JSON lines, JUnit), which
// owns standard output.
std::optional<std::string> run_suite_steps_aside(detail::SuiteStep step, bool beside_document) {
    auto printed = std::make_shared<CaptureBuffer>();
    std::shared_ptr<CaptureBuffer> before = this_thread::set_capture(printed);
    std::optional<std::string> failure = run_suite_steps(step);
    this_thread::set_capture(std::move(before));
    write_pending_report();
    if (const std::string text = printed->take(); !text.empty()) {
        (void)console::write(
            beside_document ? platform::StandardStream::Error : platform::StandardStream::Output,
            text);
    }
    return failure;
}

}  // namespace

RunResult run_suite(const RunOptions& options, std::span<const TestDescriptor> tests,
                    const Environment& env, ColourTerminal& out, bool colour_on,
                    const RunTuning& tuning) {
    const std::size_t concurrency = run_concurrency(options, env);
    ConsoleReportSettings settings{colour_on, concurrency > 1, benchmark_name_width(tests),
                                   options.time_limits, options.run_benchmarks};
    std::unique_ptr<ReportFormatter> formatter = make_formatter(options, out, settings);

    // The JUnit document a test engine asks for, in a file of its own that takes the target's
    // place only when the document is whole.
    std::unique_ptr<ReplacedFile> junit_file;
    std::unique_ptr<JunitReportWriter> junit_for_engine;
    std::unique_ptr<ForkedReport> forked;
    if (options.junit_file) {
        auto created = ReplacedFile::create(*options.junit_file);
        if (auto* error = std::get_if<IoError>(&created))
            return RunResult{*error, false};
        junit_file = std::move(std::get<std::unique_ptr<ReplacedFile>>(created));
        junit_for_engine = std::make_unique<JunitReportWriter>(*junit_file);
        forked = std::make_unique<ForkedReport>(
            *formatter, *junit_for_engine, [&junit_file] { return junit_file->replace_target(); });
    }
    ReportFormatter& report = forked ? static_cast<ReportFormatter&>(*forked) : *formatter;

    std::optional<LogFile> log_file;
    if (options.logfile) {
        auto created = LogFile::create(*options.logfile);
        if (auto* error = std::get_if<IoError>(&created))
            return RunResult{*error, false};
        log_file.emplace(std::move(std::get<LogFile>(created)));
    }

    // Says to the engine that started a shard that this program runs shards.
    if (options.shard_status_file) {
        if (IoStatus status = touch_file(*options.shard_status_file); !status.ok())
            return RunResult{status, false};
    }

    const std::uint64_t suite_start = platform::monotonic_nanoseconds();
    RunSelection selection = select_for_run(options, tests);
    std::deque<PendingTest> waiting;
    for (const TestDescriptor& descriptor : selection.tests)
        waiting.push_back(PendingTest{waiting.size(), &descriptor});

    // Never more tests in flight than the run has, whatever the concurrency.
    const std::size_t in_flight = std::max<std::size_t>(
        1, std::min(concurrency, selection.tests.size() + selection.benchmarks.size()));
    Run run(options, env, report, std::move(log_file), tuning, in_flight, suite_start);
    std::unique_lock<std::recursive_mutex> held = run.hold();
    RunTally& tally = run.tally();
    tally.total = selection.selected_count();
    tally.filtered_out = selection.filtered_out;
    tally.show_output = options.show_output;
    const std::optional<std::uint64_t> seed = choose_shuffle_seed(options);
    detail::set_run_seed(seed);
    // Removed where it was made, whatever a test does to the working directory.
    std::optional<std::string> premature_exit_file;
    if (options.premature_exit_file) {
        if (IoStatus status = touch_file(*options.premature_exit_file); !status.ok())
            return RunResult{status, false};
        premature_exit_file = absolute_path(*options.premature_exit_file);
    }
    // From here on a crash or an exit in a test closes this run's report.
    FaultCloserInForce closing_on_fault(run);
    // A machine-readable document owns standard output: while tests' own output is
    // captured, whatever else writes there (printf, raw writes) goes to standard error, so
    // that the document stays well-formed whatever the tests print.
    if (!options.no_capture &&
        (options.format == ReportFormat::Json || options.format == ReportFormat::Junit)) {
        platform::divert_standard_output_to_error();
    }
    // The suite's set-up comes before the report begins: when it fails, no test runs.
    const bool document =
        options.format == ReportFormat::Json || options.format == ReportFormat::Junit;
    if (const std::optional<std::string> failure =
            run_suite_steps_aside(detail::SuiteStep::SetUp, document)) {
        (void)console::write(platform::StandardStream::Error,
                             "error: " + *failure + ": no test ran\n");
        return RunResult{IoStatus::success(), false};
    }
    if (IoStatus status = report.begin_run(tally.total, seed); !status.ok()) {
        return RunResult{status, false};
    }

    if (seed) {
        shuffle_order(*seed, waiting,
                      [](const PendingTest& test) { return test.descriptor->name; });
    }
    IoStatus status = concurrency == 1 ? run.serial_loop(std::move(waiting), held)
                                       : run.parallel_loop(std::move(waiting), concurrency, held);
    if (!status.ok())
        return RunResult{status, false};

    // Benchmarks run one after another after every test.
    if (!selection.benchmarks.empty()) {
        std::deque<PendingTest> benchmarks;
        for (const TestDescriptor& descriptor : selection.benchmarks) {
            benchmarks.push_back(
                PendingTest{selection.tests.size() + benchmarks.size(), &descriptor});
        }
        run.start_benchmark_pass();
        if (status = run.serial_loop(std::move(benchmarks), held); !status.ok()) {
            return RunResult{status, false};
        }
    }

    // The suite's tear-down, unless tests were left running beside it.
    std::optional<std::string> tear_down_failure;
    if (!run.tests_left_running())
        tear_down_failure = run_suite_steps_aside(detail::SuiteStep::TearDown, document);
    if (tear_down_failure) {
        (void)console::write(platform::StandardStream::Error,
                             "error: " + *tear_down_failure + "\n");
        tally.suite_tear_down_failed = true;
    }

    const ReportFormatter::EndResult end = run.end();
    if (end.status.ok() && premature_exit_file) {
        if (IoStatus removed = remove_file(*premature_exit_file); !removed.ok())
            return RunResult{removed, false};
    }
    return RunResult{end.status, end.success && !run.failed_late() && !tear_down_failure,
                     run.tests_left_running()};
}

}  // namespace run_front_end
