#include "run_control.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "completion_channel.h"
#include "concurrency.h"
#include "console_reports.h"
#include "environment_names.h"
#include "exception_names.h"
#include "failure_reports.h"
#include "json_reports.h"
#include "junit_reports.h"
#include "log_file.h"
#include "number_parsing.h"
#include "outcome_decision.h"
#include "platform.h"
#include "report_formatter.h"
#include "run_records.h"
#include "selection.h"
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

SourceLocation place_of(const TestDescriptor& test) {
    return SourceLocation{std::string(test.source_path), test.start_line, test.start_col};
}

// What a worker needs of the options: a copy, since a worker abandoned by a fail-fast stop
// may outlive the run and its options.
struct WorkerSettings {
    bool no_capture = false;
    std::optional<TimeLimits> time_limits;
    bool ensure_time = false;
    bool run_benchmarks = false;

    explicit WorkerSettings(const RunOptions& options)
        : no_capture(options.no_capture),
          time_limits(options.time_limits),
          ensure_time(options.ensure_time),
          run_benchmarks(options.run_benchmarks) {}
};

// What every worker of a run shares, held by each: the settings and where completions go.
struct WorkerShared {
    WorkerShared(const RunOptions& options, std::size_t concurrency)
        : settings(options), channel(concurrency) {}

    const WorkerSettings settings;
    CompletionChannel channel;
};

// A launched test as its worker holds it. Everything in it is made on the run thread and
// normally freed there, after the worker's end (see WorkerState). Its own copies, since a
// worker abandoned by a fail-fast stop may outlive the run and its selection.
struct WorkerJob {
    // `name`: the worker thread's own name; nothing for a test run on the run thread.
    WorkerJob(std::size_t id, const TestDescriptor& test, std::shared_ptr<WorkerShared> run,
              std::optional<std::string_view> name)
        : test_id(id),
          descriptor(test),
          shared(std::move(run)),
          capture(shared->settings.no_capture ? nullptr : std::make_shared<CaptureBuffer>()),
          // Threads the test starts work for it too: they take over its location and buffer.
          state(name, capture, place_of(test)) {}

    const std::size_t test_id;
    const TestDescriptor descriptor;
    const std::shared_ptr<WorkerShared> shared;
    const std::shared_ptr<CaptureBuffer> capture;  // null when output is not captured
    this_thread::WorkerState state;
};

// Runs one test's runner on the calling thread and hands its completion over.
void run_worker_body(WorkerJob& job) {
    const WorkerSettings& options = job.shared->settings;
    const TestDescriptor& test = job.descriptor;
    const TestRunner& runner = test.runner;
    const bool measured = options.run_benchmarks && runner.is_benchmark();
    std::optional<TestFailure> failure;
    std::optional<BenchmarkFigures> figures;
    std::optional<Duration> exec_time;
    {
        this_thread::WorkerStateInUse in_use(job.state);
        const std::uint64_t start = options.time_limits ? platform::monotonic_nanoseconds() : 0;
        try {
            if (runner.is_benchmark()) {
                Bencher bencher(measured ? Bencher::Mode::Measure : Bencher::Mode::Once);
                runner.bench(bencher);
                figures = bencher.figures();
            } else if (runner.test != nullptr) {
                if (RunnerOutcome result = runner.test())
                    failure = TestFailure{std::move(*result), {}};
            }
        } catch (const FailureStop& stop) {
            failure = TestFailure{stop.message, {}};
        } catch (...) {
            // An exception a test lets escape fails it like a failed check, with its text when
            // it carries one.
            const std::optional<std::string> text = current_exception_text();
            failure = TestFailure{text, text ? std::string() : current_exception_type_name()};
            report_escaped_exception(text);
        }
        if (options.time_limits)
            exec_time = since(start);
    }

    TestCompletion completion;
    completion.test_id = job.test_id;
    completion.descriptor = test;
    completion.outcome =
        decide_outcome(test, failure, options.time_limits, options.ensure_time, exec_time);
    if (measured && completion.outcome.kind == TestOutcome::Passed) {
        completion.outcome.kind = TestOutcome::Benchmarked;
        completion.outcome.figures = figures.value_or(BenchmarkFigures{});
        completion.outcome.message = benchmark_summary(completion.outcome.figures);
    }
    completion.exec_time = exec_time;
    if (job.capture)
        completion.captured_output = job.capture->contents();
    job.shared->channel.send(std::move(completion));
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

// The tests launched and not yet reported, each with its thread (null for a test ignored or
// run on the run thread). They are never more than the tests that run at once, so a short
// list searched from the front serves better than a tree.
class RunningTests {
  public:
    explicit RunningTests(std::size_t concurrency) { tests_.reserve(concurrency); }

    bool empty() const { return tests_.empty(); }
    std::size_t size() const { return tests_.size(); }
    bool contains(std::size_t test_id) const { return index_of(test_id) < tests_.size(); }
    void add(std::size_t test_id, std::unique_ptr<platform::Thread> thread) {
        tests_.push_back({test_id, std::move(thread)});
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
        tests_.erase(tests_.begin() + static_cast<std::ptrdiff_t>(index));
        return thread;
    }

  private:
    struct Entry {
        std::size_t test_id;
        std::unique_ptr<platform::Thread> thread;
    };
    // The test's index in the list, or the list's size when it is not there.
    std::size_t index_of(std::size_t test_id) const {
        std::size_t index = 0;
        while (index < tests_.size() && tests_[index].test_id != test_id)
            ++index;
        return index;
    }

    std::vector<Entry> tests_;
};

// The run thread's view of one run: scheduling, the tally and every write.
class Run {
  public:
    Run(const RunOptions& options, const Environment& env, ReportFormatter& formatter,
        std::optional<LogFile> log_file, const RunTuning& tuning, std::size_t concurrency)
        : options_(options),
          env_(env),
          formatter_(formatter),
          log_file_(std::move(log_file)),
          tuning_(tuning),
          shared_(std::make_shared<WorkerShared>(options, concurrency)),
          running_(concurrency) {}

    RunTally& tally() { return tally_; }
    // From here on benchmarks run: never ignored, and without the fail-fast stop.
    void start_benchmark_pass() {
        benchmark_pass_ = true;
        fail_fast_ = false;
    }

    IoStatus serial_loop(std::deque<PendingTest> waiting) {
        while (!waiting.empty()) {
            const PendingTest test = waiting.front();
            waiting.pop_front();
            RFE_TRY(formatter_.test_started(*test.descriptor));
            launch(test);
            // One test at a time: the worker's end is the one wait, as for a bare thread; its
            // completion is in the channel by then.
            join_running(test.test_id);
            TestCompletion completion = shared_->channel.receive();
            const IoStatus reported = report(std::move(completion));
            join_ended_threads();
            RFE_TRY(reported);
            if (stop_for_fail_fast_)
                break;
        }
        return IoStatus::success();
    }

    IoStatus parallel_loop(std::deque<PendingTest> waiting, std::size_t concurrency) {
        // When each running test, in launch order, counts as running long.
        struct Deadline {
            std::size_t test_id;
            const TestDescriptor* descriptor;
            Clock::time_point at;
        };
        std::deque<Deadline> long_running;
        while (!running_.empty() || !waiting.empty()) {
            while (running_.size() < concurrency && !waiting.empty()) {
                const PendingTest test = waiting.front();
                waiting.pop_front();
                const Clock::time_point deadline = Clock::now() + tuning_.long_running_after;
                RFE_TRY(formatter_.test_started(*test.descriptor));
                launch(test);
                long_running.push_back({test.test_id, test.descriptor, deadline});
            }
            // An ended test's thread is joined once the next test is on its way: by then it
            // has mostly finished exiting, so the run thread rarely waits for it.
            join_ended_threads();
            std::optional<TestCompletion> completion;
            while (!completion) {
                if (long_running.empty()) {
                    completion = shared_->channel.receive();
                } else {
                    completion = shared_->channel.receive_until(long_running.front().at);
                }
                const Clock::time_point now = Clock::now();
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
        join_ended_threads();
        return IoStatus::success();
    }

  private:
    void launch(const PendingTest& test) {
        const TestDescriptor& descriptor = *test.descriptor;
        if (!benchmark_pass_ && (!options_.run_tests || descriptor.ignore)) {
            running_.add(test.test_id, nullptr);
            TestCompletion completion;
            completion.test_id = test.test_id;
            completion.descriptor = descriptor;
            completion.outcome = TestOutcome{TestOutcome::Ignored, {}};
            shared_->channel.send(std::move(completion));
            return;
        }
        platform::ThreadStart started = platform::start_thread(
            descriptor.name, stack_size_,
            [job = std::make_shared<WorkerJob>(test.test_id, descriptor, shared_,
                                               descriptor.name)] { run_worker_body(*job); });
        if (started.thread) {
            running_.add(test.test_id, std::move(started.thread));
            return;
        }
        if (started.failure && started.failure->would_block) {
            // No thread to be had right now: run the test here instead.
            running_.add(test.test_id, nullptr);
            WorkerJob job(test.test_id, descriptor, shared_, std::nullopt);
            run_worker_body(job);
            return;
        }
        raise_failure("failed to spawn thread to run test: " +
                      (started.failure ? started.failure->description : std::string()));
    }

    void join_running(std::size_t test_id) {
        if (platform::Thread* thread = running_.thread_of(test_id))
            thread->join();
    }

    // The threads of tests whose completion has come: they have ended or are ending, so the
    // join is short. (A run cut short by a write error leaves them to be detached.)
    void join_ended_threads() {
        for (const std::unique_ptr<platform::Thread>& thread : ended_threads_)
            thread->join();
        ended_threads_.clear();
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
        return IoStatus::success();
    }

    const RunOptions& options_;
    const Environment& env_;
    ReportFormatter& formatter_;
    std::optional<LogFile> log_file_;
    const RunTuning& tuning_;
    RunTally tally_;
    // Workers abandoned by a fail-fast stop may outlive the run: they share this with it.
    const std::shared_ptr<WorkerShared> shared_;
    RunningTests running_;
    std::vector<std::unique_ptr<platform::Thread>> ended_threads_;
    const std::size_t stack_size_ = worker_stack_size(env_);
    bool fail_fast_ = options_.fail_fast;
    bool benchmark_pass_ = false;
    bool stop_for_fail_fast_ = false;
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

RunResult run_suite(const RunOptions& options, std::span<const TestDescriptor> tests,
                    const Environment& env, ColourTerminal& out, bool colour_on,
                    const RunTuning& tuning) {
    const std::size_t concurrency = run_concurrency(options, env);
    ConsoleReportSettings settings{colour_on, concurrency > 1, benchmark_name_width(tests),
                                   options.time_limits, options.run_benchmarks};
    std::unique_ptr<ReportFormatter> formatter = make_formatter(options, out, settings);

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

    Run run(options, env, *formatter, std::move(log_file), tuning, concurrency);
    RunTally& tally = run.tally();
    tally.total = selection.selected_count();
    tally.filtered_out = selection.filtered_out;
    tally.show_output = options.show_output;
    const std::optional<std::uint64_t> seed = choose_shuffle_seed(options);
    // A machine-readable document owns standard output: while tests' own output is
    // captured, whatever else writes there (printf, raw writes) goes to standard error, so
    // that the document stays well-formed whatever the tests print.
    if (!options.no_capture &&
        (options.format == ReportFormat::Json || options.format == ReportFormat::Junit)) {
        platform::divert_standard_output_to_error();
    }
    if (IoStatus status = formatter->begin_run(tally.total, seed); !status.ok()) {
        return RunResult{status, false};
    }

    if (seed) {
        shuffle_order(*seed, waiting,
                      [](const PendingTest& test) { return test.descriptor->name; });
    }
    IoStatus status = concurrency == 1 ? run.serial_loop(std::move(waiting))
                                       : run.parallel_loop(std::move(waiting), concurrency);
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
        if (status = run.serial_loop(std::move(benchmarks)); !status.ok()) {
            return RunResult{status, false};
        }
    }

    tally.suite_time = since(suite_start);
    ReportFormatter::EndResult end = formatter->end_run(tally);
    return RunResult{end.status, end.success};
}

}  // namespace run_front_end
