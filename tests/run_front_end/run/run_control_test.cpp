/*
 * Runs whole suites through run_suite with tiny runner functions and compares the report, the log
 * file and the returned result with exact expected texts. A table of descriptors goes in, the
 * report is collected in memory, and helpers replace what varies between runs, such as times and
 * thread numbers, before the comparison. Runners are plain functions without arguments, so what
 * they share with a test lives in globals: run counters, a gate and a file path. A test that
 * relies on one of these must set it before its run starts. Further tests cover stops caused by
 * bad settings, failing writes and workers that vanish.
 */
#include "run_control.h"
#include "concurrency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "environment.h"
#include "environment_names.h"
#include "output_sink.h"
#include "run_front_end/failure_stop.h"
#include "run_front_end/test_output.h"
#include "terminal_colour.h"
#include "thread_context.h"
#include "thread_inheritance.h"

#ifdef _WIN32
// Ending a test's thread with no clean-up needs the system's own call; it comes through the
// front end's single Windows header.
#include "windows_api.h"
#endif

namespace run_front_end {
namespace {

// How often each runner below has run.
std::atomic<int> g_passes_runs{0};
// The counters are atomic because runners may execute on several worker threads while the test's
// own thread reads the totals afterwards.
std::atomic<int> g_fails_runs{0};
std::atomic<int> g_counted_runs{0};

// The counters last as long as the process, so a test that checks them must call this first;
// otherwise runs from earlier tests would be counted too.
void reset_runs() {
    g_passes_runs = 0;
    g_fails_runs = 0;
    g_counted_runs = 0;
}

// An empty outcome means the body ended normally; a text in it means failure.
RunnerOutcome passes() {
    ++g_passes_runs;
    return std::nullopt;
}

// Prints before failing, so the captured output holds the printed line followed by the failure
// report. Control does not come back from raise_failure, which is why no return follows. The
// location given here, not the descriptor's, is the one the report shows.
RunnerOutcome fails() {
    ++g_fails_runs;
    print("b says hi\n");
    raise_failure("broke", SourceLocation{"tests\\t.cpp", 1, 1});
}

// Fails by return value instead of by raising a failure. The run counts it as failed, but nothing
// is captured, so it gets no output section, only an entry in the closing list.
RunnerOutcome returns_failure_text() {
    return std::string("the body ended with status 1");
}

// A standard exception carries no source location, so the report shows its what() text at the
// position of the test's descriptor, t.cpp:4:2.
RunnerOutcome throws_exception() {
    throw std::out_of_range("out of range");
}

RunnerOutcome prints_hello() {
    print("hello\n");
    return std::nullopt;
}

RunnerOutcome counted() {
    ++g_counted_runs;
    return std::nullopt;
}

// Holds the runner `waits_for_release` until the test opens it.
struct Gate {
    std::mutex lock;
    std::condition_variable opened_signal;
    // Guarded by lock. It stays true once set, so a test that needs the gate shut must call
    // close() before its run.
    bool opened = false;

    // The flag is set under the lock, so a waiter cannot miss the change between testing the flag
    // and going to sleep. The signal follows after the lock is released, so a woken thread need
    // not block on it at once.
    void open() {
        {
            std::lock_guard<std::mutex> guard(lock);
            opened = true;
        }
        opened_signal.notify_all();
    }
    void close() {
        std::lock_guard<std::mutex> guard(lock);
        opened = false;
    }
    // The predicate covers both a spurious wake-up and a gate that was opened before the runner
    // got here; in the second case there is no wait at all.
    void wait() {
        std::unique_lock<std::mutex> guard(lock);
        opened_signal.wait(guard, [&] { return opened; });
    }
};
// Static storage matters here: a worker abandoned by a fail-fast run may still be waiting on the
// gate after run_suite has returned.
Gate g_gate;

RunnerOutcome waits_for_release() {
    g_gate.wait();
    return std::nullopt;
}

// Position 4:2 in t.cpp is what the expected reports show for tests that do not panic as expected
// or that throw. The kind is Integration, so changing only the unit limits leaves these tests
// alone.
TestDescriptor described(std::string_view name, RunnerOutcome (*runner)()) {
    TestDescriptor test;
    test.name = name;
    test.test_kind = TestKind::Integration;
    test.source_path = "t.cpp";
    test.start_line = 4;
    test.start_col = 2;
    test.runner.test = runner;
    return test;
}

// Takes the descriptor by value and returns the changed copy, so that such helpers can be wrapped
// around described() inside a table.
TestDescriptor expecting_failure(TestDescriptor test) {
    test.should_panic = {FailureExpectation::Expected, {}};
    return test;
}

// With a message the report reads "ignored, later" and the log "ignored: later"; with std::nullopt
// both say just "ignored".
TestDescriptor ignored(TestDescriptor test, std::optional<std::string_view> message) {
    test.ignore = true;
    test.ignore_message = message;
    return test;
}

// One test for every way a test can end, and one the options filter out.
std::vector<TestDescriptor> mixed_table() {
    return {
        described("a_passes", passes),
        described("b_fails", fails),
        expecting_failure(described("c_no_panic", passes)),
        ignored(described("d_ignored", counted), "later"),
        described("e_returns_text", returns_failure_text),
        described("f_throws", throws_exception),
        described("z_skipped", counted),
    };
}

// A pass, a failure, and a test that counts its runs: for what a failure stops or skips.
std::vector<TestDescriptor> pass_fail_counted_table() {
    return {
        described("a_passes", passes),
        described("b_fails", fails),
        described("c_counted", counted),
    };
}

// One thread keeps launches and report lines in table order, which the exact comparisons rely on.
// The skip entry removes z_skipped from the mixed table and has no effect on tables without such a
// name.
RunOptions serial_options() {
    RunOptions options;
    options.test_threads = 1;
    options.skip = {"z_"};
    return options;
}

struct RunOutput {
    RunResult result;
    std::string text;
};

RunOutput run(const RunOptions& options, const std::vector<TestDescriptor>& tests,
              const RunTuning& tuning = {}) {
    // A fresh environment object with nothing set, so that variables set for the test program do
    // not steer the run.
    const FixedEnvironment env;
    // Declared before the terminal that writes into it, and so destroyed after it.
    MemorySink sink;
    PlainTerminal terminal(sink);
    RunResult result = run_suite(options, tests, env, terminal, false, tuning);
    return RunOutput{std::move(result), sink.text()};
}

// A run that stops with a failure: the failure's message, its report (which goes to this
// buffer instead of standard error) and the run's report up to then.
struct StoppedRun {
    std::optional<std::string> message;
    std::string failure_report;
    std::string text;
};

StoppedRun run_until_stopped(const RunOptions& options, const std::vector<TestDescriptor>& tests,
                             const FixedEnvironment& env, const RunTuning& tuning = {}) {
    MemorySink sink;
    PlainTerminal terminal(sink);
    const auto report = std::make_shared<CaptureBuffer>();
    // While this buffer is set, a failure raised on this thread writes its report there. The
    // previous capture is kept so that it can be put back before the results are read.
    const auto previous = this_thread::set_capture(report);
    StoppedRun stopped;
    try {
        // The result is dropped because the interesting way out is the exception. If the run
        // returns normally, message stays empty, and callers test for that.
        static_cast<void>(run_suite(options, tests, env, terminal, false, tuning));
    } catch (const FailureStop& stop) {
        stopped.message = stop.message;
    }
    this_thread::set_capture(previous);
    stopped.failure_report = report->contents();
    stopped.text = sink.text();
    return stopped;
}

// The run time and test times replaced by T.
std::string without_times(const std::string& text) {
    // The run time has two decimals and test times have three inside angle brackets: "finished in
    // 0.03s" becomes "finished in T" and "<0.001s>" becomes "<T>". Text of any other shape stays
    // as it is, so a change in the format still breaks the comparison.
    const std::regex run_time("finished in [0-9]+\\.[0-9]{2}s");
    const std::regex test_time("<[0-9]+\\.[0-9]{3}s>");
    return std::regex_replace(std::regex_replace(text, run_time, "finished in T"), test_time,
                              "<T>");
}

// The text with times as in without_times, thread numbers as <TID>, and without the note that
// only the process's first failure report carries (which report that is depends on the order
// of this program's tests).
std::string normalised(const std::string& text) {
    const std::regex first_report_note(
        "note: run with `[A-Z_]+=1` environment variable to "
        "display a backtrace\n");
    std::string result = std::regex_replace(without_times(text), first_report_note, "");
    // The leading quote is the one that closes the thread's name, so "thread 'b_fails' (4711)
    // panicked at" becomes "thread 'b_fails' (<TID>) panicked at" and other numbers in brackets
    // are left alone.
    return std::regex_replace(result, std::regex("' \\([0-9]+\\) panicked at "),
                              "' (<TID>) panicked at ");
}

// The lines of `text`, sorted: what a parallel run must show, in whichever order its tests end.
std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    // Blank lines and repeated lines are kept, so two texts compare equal only if each line occurs
    // equally often in both. The order, and with it which line belongs to which section, is lost.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Cuts what lies between `start` and the next `end` out of `text`, puts `placeholder` in
// its place and returns what was cut.
std::string cut_out(std::string& text, std::string_view start, std::string_view end,
                    std::string_view placeholder) {
    // With start "[", end "]" and placeholder "<b>", the text "a[xy]b" becomes "a[<b>]b" and "xy"
    // is returned. Both markers stay in the text. If one is missing, the text is unchanged and the
    // returned note makes the caller's comparison fail with a hint.
    const std::size_t from = text.find(start);
    if (from == std::string::npos)
        return "<start not found>";
    const std::size_t begin = from + start.size();
    // The search begins behind the start marker, so an earlier occurrence of the end marker does
    // no harm.
    const std::size_t until = text.find(end, begin);
    if (until == std::string::npos)
        return "<end not found>";
    std::string cut = text.substr(begin, until - begin);
    text.replace(begin, until - begin, placeholder);
    return cut;
}

// The directory is named after the running test, so tests do not share files. Only the directory
// is created, not the leaf, and nothing is deleted: a file from an earlier run may still be there,
// and a test that minds must remove it.
std::string temp_path(std::string_view leaf) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path directory =
        std::filesystem::path(::testing::TempDir()) / ("run_control_" + std::string(info->name()));
    std::filesystem::create_directories(directory);
    return (directory / leaf).string();
}

// Binary mode keeps line ends as they were written. A file that cannot be opened yields an empty
// string, not an error.
std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(RunControl, SerialRunReportsEveryOutcomeAndTheClosingSections) {
    reset_runs();
    RunOptions options = serial_options();
    options.logfile = temp_path("run.log");
    const RunOutput output = run(options, mixed_table());
    ASSERT_TRUE(output.result.status.ok());
    EXPECT_FALSE(output.result.success);

    std::string text = without_times(output.text);
    // The failure reports are the captured output of their tests.
    const std::string b_output =
        cut_out(text, "---- b_fails stdout ----\n", "\n---- c_no_panic", "<b>");
    // rfind with position 0 can match only at the very start, so this is a "starts with" check.
    // The thread number that follows the bracket varies and is left out.
    EXPECT_EQ(b_output.rfind("b says hi\n\nthread 'b_fails' (", 0), 0U) << b_output;
    EXPECT_NE(b_output.find(") panicked at tests\\t.cpp:1:1:\nbroke\n"), std::string::npos)
        << b_output;
    const std::string f_output =
        cut_out(text, "---- f_throws stdout ----\n", "\n\nfailures:\n    ", "<f>");
    EXPECT_EQ(f_output.rfind("\nthread 'f_throws' (", 0), 0U) << f_output;
    EXPECT_NE(f_output.find(") panicked at t.cpp:4:2:\nout of range\n"), std::string::npos)
        << f_output;

    // Of seven tests one is filtered out, leaving the six that are announced: a passes, b, c, e
    // and f fail, d is ignored. The test that returned a text is in the closing list but has no
    // output section. The missing panic shows up as a note in place of captured output.
    EXPECT_EQ(text,
              "\nrunning 6 tests\n"
              "test a_passes ... ok\n"
              "test b_fails ... FAILED\n"
              "test c_no_panic - should panic ... FAILED\n"
              "test d_ignored ... ignored, later\n"
              "test e_returns_text ... FAILED\n"
              "test f_throws ... FAILED\n"
              "\nfailures:\n\n"
              "---- b_fails stdout ----\n<b>\n"
              "---- c_no_panic stdout ----\nnote: test did not panic as expected at t.cpp:4:2\n"
              "---- f_throws stdout ----\n<f>\n"
              "\nfailures:\n    b_fails\n    c_no_panic\n    e_returns_text\n    f_throws\n"
              "\ntest result: FAILED. 1 passed; 4 failed; 1 ignored; 0 measured; 1 filtered out; "
              "finished in T\n\n");

    // The log has one line per test, outcome first and name last, in the order the serial run
    // reports them. The filtered-out test has no line, while the ignored one does.
    EXPECT_EQ(file_text(*options.logfile),
              "ok a_passes\n"
              "failed b_fails\n"
              "failed: test did not panic as expected at t.cpp:4:2 c_no_panic\n"
              "ignored: later d_ignored\n"
              "failed e_returns_text\n"
              "failed f_throws\n");
    // The ignored and the filtered-out test never ran.
    EXPECT_EQ(g_counted_runs, 0);
}

TEST(RunControl, TallyAndSuccessInEveryFormatAndConcurrency) {
    const std::vector<TestDescriptor> mixed = mixed_table();
    const std::vector<TestDescriptor> passing = {
        described("a_passes", passes),
        ignored(described("b_ignored", counted), std::nullopt),
    };
    struct Case {
        const char* what;
        std::vector<TestDescriptor> tests;
        std::vector<std::string> filters;
        bool success;
        std::string summary;
    };
    // Success means that nothing failed, not that something passed: a run with only ignored tests,
    // or with none selected at all, still succeeds. In the last row the filter matches none of the
    // seven mixed tests, so all seven count as filtered out.
    const Case cases[] = {
        {"mixed",
         mixed,
         {},
         false,
         "FAILED. 1 passed; 4 failed; 1 ignored; 0 measured; 1 filtered out"},
        {"passed and ignored",
         passing,
         {},
         true,
         "ok. 1 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out"},
        {"only ignored",
         passing,
         {"b_"},
         true,
         "ok. 0 passed; 0 failed; 1 ignored; 0 measured; 1 filtered out"},
        {"nothing selected",
         mixed,
         {"no such test"},
         true,
         "ok. 0 passed; 0 failed; 0 ignored; 0 measured; 7 filtered out"},
    };
    // The tally must not depend on how lines are laid out or on how many workers run, so each row
    // goes through both formats, serial and with three threads.
    for (const ReportFormat format : {ReportFormat::Pretty, ReportFormat::Terse}) {
        for (const std::uint64_t threads : {1U, 3U}) {
            for (const Case& c : cases) {
                RunOptions options = serial_options();
                options.format = format;
                options.test_threads = threads;
                options.filters = c.filters;
                if (c.filters.empty() && c.tests.size() == mixed.size())
                    options.skip = {"z_"};
                const RunOutput output = run(options, c.tests);
                const std::string where = std::string(c.what) + ", " +
                                          (format == ReportFormat::Terse ? "terse" : "pretty") +
                                          ", threads " + std::to_string(threads);
                ASSERT_TRUE(output.result.status.ok()) << where;
                EXPECT_EQ(output.result.success, c.success) << where;
                // Only the end of the report is compared, since the lines before it differ between
                // formats and, in parallel, in order.
                EXPECT_TRUE(without_times(output.text)
                                .ends_with("\ntest result: " + c.summary + "; finished in T\n\n"))
                    << where << "\n"
                    << output.text;
            }
        }
    }
}

TEST(RunControl, ParallelRunReportsEveryTestOnce) {
    RunOptions options = serial_options();
    // With three threads the tests may end in any order, hence the comparison of sorted lines. A
    // result shown twice or dropped would still change the sorted list.
    options.test_threads = 3;
    const RunOutput output = run(options, mixed_table());
    ASSERT_TRUE(output.result.status.ok());
    EXPECT_FALSE(output.result.success);
    // Every line of the serial run's report, in some order.
    EXPECT_EQ(sorted_lines(normalised(output.text)),
              sorted_lines("\nrunning 6 tests\n"
                           "test a_passes ... ok\n"
                           "test b_fails ... FAILED\n"
                           "test c_no_panic - should panic ... FAILED\n"
                           "test d_ignored ... ignored, later\n"
                           "test e_returns_text ... FAILED\n"
                           "test f_throws ... FAILED\n"
                           "\nfailures:\n\n"
                           "---- b_fails stdout ----\nb says hi\n\n"
                           "thread 'b_fails' (<TID>) panicked at tests\\t.cpp:1:1:\nbroke\n\n"
                           "---- c_no_panic stdout ----\n"
                           "note: test did not panic as expected at t.cpp:4:2\n"
                           "---- f_throws stdout ----\n\n"
                           "thread 'f_throws' (<TID>) panicked at t.cpp:4:2:\nout of range\n\n"
                           "\nfailures:\n    b_fails\n    c_no_panic\n    e_returns_text\n"
                           "    f_throws\n"
                           "\ntest result: FAILED. 1 passed; 4 failed; 1 ignored; 0 measured; "
                           "1 filtered out; finished in T\n\n"))
        << output.text;
}

TEST(RunControl, BenchWithoutTestReportsEveryTestIgnored) {
    reset_runs();
    RunOptions options = serial_options();
    // With tests off and benchmarks on, plain tests are still selected and listed, but as ignored.
    // None is started, which the run counters confirm at the end.
    options.run_tests = false;
    options.run_benchmarks = true;
    const std::vector<TestDescriptor> tests = pass_fail_counted_table();
    const RunOutput output = run(options, tests);
    ASSERT_TRUE(output.result.status.ok());
    EXPECT_TRUE(output.result.success);
    EXPECT_EQ(without_times(output.text),
              "\nrunning 3 tests\n"
              "test a_passes ... ignored\n"
              "test b_fails ... ignored\n"
              "test c_counted ... ignored\n"
              "\ntest result: ok. 0 passed; 0 failed; 3 ignored; 0 measured; 0 filtered out; "
              "finished in T\n\n");
    EXPECT_EQ(g_passes_runs + g_fails_runs + g_counted_runs, 0);
}

TEST(RunControl, FailFastSerialStopsAfterTheFirstFailure) {
    reset_runs();
    RunOptions options = serial_options();
    // After b_fails nothing more is launched. c_counted gets neither a report line nor a log line
    // and appears in no count: the header announces three tests, while the tally covers only two.
    options.fail_fast = true;
    options.logfile = temp_path("run.log");
    const std::vector<TestDescriptor> tests = pass_fail_counted_table();
    const RunOutput output = run(options, tests);
    ASSERT_TRUE(output.result.status.ok());
    EXPECT_FALSE(output.result.success);
    std::string text = without_times(output.text);
    // The end marker includes the indentation of the closing list, so the cut ends at that list
    // and not at some other "failures:" heading.
    cut_out(text, "---- b_fails stdout ----\n", "\n\nfailures:\n    ", "<b>");
    EXPECT_EQ(text,
              "\nrunning 3 tests\n"
              "test a_passes ... ok\n"
              "test b_fails ... FAILED\n"
              "\nfailures:\n\n---- b_fails stdout ----\n<b>\n\nfailures:\n    b_fails\n"
              "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in T\n\n");
    EXPECT_EQ(file_text(*options.logfile), "ok a_passes\nfailed b_fails\n");
    EXPECT_EQ(g_counted_runs, 0);
}

TEST(RunControl, FailFastParallelAbandonsTheTestsStillRunning) {
    reset_runs();
    // Must come before the run: an open gate would let b_waits finish, and the run might then
    // report it.
    g_gate.close();
    // The options end with this test while the abandoned worker still runs: it must hold
    // its own copy of what it needs.
    auto options = std::make_unique<RunOptions>(serial_options());
    options->fail_fast = true;
    // Two threads are taken by a_fails and b_waits, so c_counted has to wait for a free place. The
    // failure of a_fails ends the run before that place is filled.
    options->test_threads = 2;
    const std::vector<TestDescriptor> tests = {
        described("a_fails", fails),
        described("b_waits", waits_for_release),
        described("c_counted", counted),
    };
    const RunOutput output = run(*options, tests);
    // The order matters: the options are destroyed while b_waits is still held, and only then does
    // the gate open. The worker therefore finishes its test with the options already gone.
    options.reset();
    // Without this the abandoned worker would stay blocked for as long as the process lives.
    g_gate.open();
    ASSERT_TRUE(output.result.status.ok());
    EXPECT_FALSE(output.result.success);
    // b_waits was launched but never ended, so it has no line and no place in the tally, just like
    // the test that was not launched.
    EXPECT_EQ(normalised(output.text),
              "\nrunning 3 tests\n"
              "test a_fails ... FAILED\n"
              "\nfailures:\n\n"
              "---- a_fails stdout ----\nb says hi\n\n"
              "thread 'a_fails' (<TID>) panicked at tests\\t.cpp:1:1:\nbroke\n\n"
              "\nfailures:\n    a_fails\n"
              "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in T\n\n");
    EXPECT_EQ(g_counted_runs, 0);
}

TEST(RunControl, LogFileShowsTimesAndTimeLimitFailures) {
    const std::string path = temp_path("times.log");
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the run. The exact comparison below shows that the run replaces the file instead of
    // appending to it.
    std::ofstream(path) << "left over from an earlier run\n";
    RunOptions options = serial_options();
    options.logfile = path;
    options.time_limits = TimeLimits{};
    options.time_limits->unit = {Duration(0), Duration(0)};  // every unit test is too slow
    // This turns the exceeded limit into a failure. With a critical time of zero every measured
    // time reaches it, however short.
    options.ensure_time = true;
    TestDescriptor timed = described("g_timed", passes);
    // Only this test uses the unit limits; the others are integration tests under the default
    // limits and keep their ordinary outcomes.
    timed.test_kind = TestKind::Unit;
    const std::vector<TestDescriptor> tests = {
        described("a_passes", passes),
        described("b_fails", fails),
        ignored(described("d_ignored", counted), std::nullopt),
        timed,
    };
    const RunOutput output = run(options, tests);
    ASSERT_TRUE(output.result.status.ok());
    EXPECT_FALSE(output.result.success);
    // The ignored test did not run, so it has no time to show.
    EXPECT_EQ(without_times(file_text(path)),
              "ok a_passes <T>\n"
              "failed b_fails <T>\n"
              "ignored d_ignored\n"
              "failed (time limit exceeded) g_timed <T>\n");
    // A time failure is counted in "2 failed" together with b_fails, but it is listed under its
    // own closing heading and not among the ordinary failures.
    EXPECT_EQ(normalised(output.text),
              "\nrunning 4 tests\n"
              "test a_passes ... ok <T>\n"
              "test b_fails ... FAILED <T>\n"
              "test d_ignored ... ignored\n"
              "test g_timed ... FAILED (time limit exceeded) <T>\n"
              "\nfailures:\n\n"
              "---- b_fails stdout ----\nb says hi\n\n"
              "thread 'b_fails' (<TID>) panicked at tests\\t.cpp:1:1:\nbroke\n\n"
              "\nfailures:\n    b_fails\n"
              "\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n"
              "    g_timed\n"
              "\ntest result: FAILED. 1 passed; 2 failed; 1 ignored; 0 measured; 0 filtered out; "
              "finished in T\n\n");
}

// The premature-exit file of an outer runner: there while the tests run, gone after a normal
// end, whether the run passed or failed.
std::string g_premature_exit_file;
// A missing file comes back as a failure text, so the check made on the worker shows up as the
// outcome of this test in the report.
RunnerOutcome sees_the_premature_exit_file() {
    if (!std::filesystem::exists(g_premature_exit_file))
        return "the premature-exit file is missing while the test runs";
    return std::nullopt;
}

TEST(RunControl, PrematureExitFileIsThereWhileTestsRunAndGoneAfterANormalEnd) {
    for (const bool with_failure : {false, true}) {
        g_premature_exit_file = temp_path("running.marker");
        // Clears a file left by an earlier run of the program; otherwise the runner could find the
        // file although this run had not created it.
        std::filesystem::remove(g_premature_exit_file);
        RunOptions options = serial_options();
        options.premature_exit_file = g_premature_exit_file;
        std::vector<TestDescriptor> tests = {described("a_sees", sees_the_premature_exit_file)};
        if (with_failure)
            tests.push_back(described("b_fails", fails));
        const RunOutput output = run(options, tests);
        EXPECT_TRUE(output.result.status.ok());
        EXPECT_EQ(output.result.success, !with_failure) << output.text;
        // The second round fails as a whole because of b_fails, so the success flag alone would
        // not tell whether a_sees found the file.
        EXPECT_NE(output.text.find("test a_sees ... ok"), std::string::npos) << output.text;
        EXPECT_FALSE(std::filesystem::exists(g_premature_exit_file));
    }
}

// A test that leaves a thread behind which fails after the test's result was handed over,
// and a test that runs long enough for that failure to come while the run goes on.
RunnerOutcome leaves_a_failing_thread_behind() {
    std::thread([] {
        // The runner returns at once, so its result should be handed over well before the 50 ms
        // are up and the failure is raised.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        raise_failure("failed after its test had finished");
    }).detach();
    return std::nullopt;
}
RunnerOutcome outlasts_the_thread_left_behind() {
    // 400 ms leaves about 350 ms for the late failure to arrive while the run is still going on.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return std::nullopt;
}

TEST(RunControl, AFailureOfAThreadThatOutlivedItsTestFailsTheRun) {
    // Called before the run so that it is already in effect when the runner starts its own thread.
    install_thread_inheritance();
    RunOptions options = serial_options();
    const RunOutput output =
        run(options, {described("a_leaves", leaves_a_failing_thread_behind),
                      described("b_outlasts", outlasts_the_thread_left_behind)});
    EXPECT_TRUE(output.result.status.ok());
    // Both tests passed and keep their results; the late failure is in no test's count. Only the
    // success flag of the whole run shows it.
    EXPECT_NE(output.text.find("2 passed; 0 failed"), std::string::npos) << output.text;
    EXPECT_FALSE(output.result.success);
}

TEST(RunControl, LogFileThatCannotBeCreatedStopsTheRunBeforeAnythingIsWritten) {
    reset_runs();
    RunOptions options = serial_options();
    // temp_path creates the parent directory but not this leaf, so the log's own directory does
    // not exist and opening the file fails.
    options.logfile = temp_path("no such directory") + "/run.log";
    const RunOutput output = run(options, {described("c_counted", counted)});
    ASSERT_FALSE(output.result.status.ok());
    EXPECT_FALSE(output.result.status.error().description.empty());
    EXPECT_FALSE(output.result.success);
    // The log is opened before the first line of the report is written, so even the "running" line
    // is absent.
    EXPECT_EQ(output.text, "");
    EXPECT_EQ(g_counted_runs, 0);
}

#ifndef _WIN32
TEST(RunControl, LogWriteErrorStopsTheRunBeforeTheResultIsReported) {
    reset_runs();
    RunOptions options = serial_options();
    // On Linux this device can be opened like a file, but writes to it fail for lack of space. The
    // error therefore comes from writing the log, not from creating it.
    options.logfile = "/dev/full";
    const RunOutput output =
        run(options, {described("a_passes", passes), described("c_counted", counted)});
    ASSERT_FALSE(output.result.status.ok());
    EXPECT_NE(output.result.status.error().description.find("No space left on device"),
              std::string::npos)
        << output.result.status.error().description;
    // The report stops after the name of the first test: the log line is written before the
    // outcome is shown, and its failure ends the run there. The second test is not launched.
    EXPECT_EQ(output.text, "\nrunning 2 tests\ntest a_passes ... ");
    EXPECT_EQ(g_counted_runs, 0);
}
#endif

// Fails every write that contains a given text, and every write after that.
class FailingAtText final : public OutputSink {
  public:
    explicit FailingAtText(std::string text) : text_(std::move(text)) {}
    IoStatus write(std::string_view bytes) override {
        // The text is looked for within one write only; if it were split over two calls it would
        // not be found. The failing write is dropped whole, so written() ends with the last write
        // that succeeded.
        if (failed_ || bytes.find(text_) != std::string_view::npos) {
            failed_ = true;
            return IoError{IoError::Kind::Os, "Broken pipe (os error 32)"};
        }
        written_.append(bytes);
        return IoStatus::success();
    }
    // Flushing succeeds even after a failed write, so the run can learn of the error only from
    // write() itself.
    IoStatus flush() override { return IoStatus::success(); }
    const std::string& written() const { return written_; }

  private:
    std::string text_;
    // Once set it stays set, like a pipe whose reader has gone.
    bool failed_ = false;
    std::string written_;
};

TEST(RunControl, ReportWriteErrorStopsTheRunAndLaunchesNothingMore) {
    struct Case {
        const char* failing_text;
        std::string written;
        int counted_runs;
    };
    // The rows move the error through the run. At the header nothing is launched. At "c_counted"
    // the first test has been reported and the second does not run, because a serial run writes a
    // test's name before starting it. At "test result" both counting tests have run, and only the
    // closing line is lost.
    const Case cases[] = {
        {"running", "", 0},
        {"c_counted", "\nrunning 3 tests\ntest a_passes ... ok\n", 0},
        {"test result",
         "\nrunning 3 tests\ntest a_passes ... ok\ntest c_counted ... ok\ntest d_counted ... ok\n",
         2},
    };
    for (const Case& c : cases) {
        reset_runs();
        const std::vector<TestDescriptor> tests = {
            described("a_passes", passes),
            described("c_counted", counted),
            described("d_counted", counted),
        };
        RunOptions options = serial_options();
        FailingAtText sink(c.failing_text);
        PlainTerminal terminal(sink);
        const FixedEnvironment env;
        const RunResult result = run_suite(options, tests, env, terminal, false);
        ASSERT_FALSE(result.status.ok()) << c.failing_text;
        EXPECT_EQ(result.status.error().description, "Broken pipe (os error 32)");
        // Also shows that no later write got through, since the sink would refuse it, and that
        // complete lines written earlier are kept.
        EXPECT_EQ(sink.written(), c.written) << c.failing_text;
        EXPECT_EQ(g_counted_runs, c.counted_runs) << c.failing_text;
    }
}

TEST(RunControl, ConcurrencyFromOptionsVariableOrProcessors) {
    struct Case {
        std::optional<std::uint64_t> test_threads;
        std::optional<std::string> variable;
        std::size_t expected;
    };
    // The option wins over the variable: with 1 given, the variable's "8" has no effect. A single
    // leading plus sign is accepted, so "+3" means 3.
    const Case cases[] = {
        {std::nullopt, "3", 3},
        {std::nullopt, "+3", 3},
        {std::nullopt, "12", 12},
        {1, "8", 1},
        {5, "0", 5},  // the variable is not read when the option is given
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.test_threads = c.test_threads;
        FixedEnvironment env;
        if (c.variable)
            env.set(env_names::kThreadCount, *c.variable);
        EXPECT_EQ(run_concurrency(options, env), c.expected) << c.variable.value_or("(absent)");
    }
    // With neither option nor variable the result depends on the machine, so only the lower bound
    // of one worker can be checked.
    EXPECT_GE(run_concurrency(RunOptions{}, FixedEnvironment{}), 1U);
}

TEST(RunControl, BadThreadCountVariableStopsBeforeAnythingIsWritten) {
    // Zero, signs other than one plus, blanks, fractions and words are all refused. Blanks are not
    // trimmed, so " 3" is as wrong as "four", and a variable set to an empty text is an error, not
    // the same as an absent one.
    for (const std::string value : {"0", "-1", "", "four", " 3", "3 ", "++3", "1.5"}) {
        reset_runs();
        // test_threads stays unset here; if it were given, the variable would not be read and
        // nothing would stop the run.
        RunOptions options;
        options.logfile = temp_path("never.log");
        // The file's absence is checked below, so one left by an earlier run of the program must
        // go first.
        std::filesystem::remove(*options.logfile);
        FixedEnvironment env;
        env.set(env_names::kThreadCount, value);
        const StoppedRun stopped =
            run_until_stopped(options, {described("c_counted", counted)}, env);
        ASSERT_TRUE(stopped.message.has_value()) << "'" << value << "'";
        const std::string& message = *stopped.message;
        EXPECT_EQ(message, "TESTRUN_THREADS is `" + value + "`, should be a positive integer.");
        // The same message must also be in the failure report, on a line of its own, with the
        // refused value unchanged.
        EXPECT_NE(stopped.failure_report.find("\n" + message + "\n"), std::string::npos);
        EXPECT_EQ(stopped.text, "") << "'" << value << "'";
        // The thread count is settled before the log is created, so a refused value leaves no file
        // behind.
        EXPECT_FALSE(std::filesystem::exists(*options.logfile)) << "'" << value << "'";
        EXPECT_EQ(g_counted_runs, 0);
    }
}

TEST(RunControl, LongRunningTestsAreReportedOnceAndOnlyInParallel) {
    const std::vector<TestDescriptor> tests = {
        described("a_passes", passes),
        described("b_passes", passes),
        ignored(described("c_ignored", counted), std::nullopt),
        described("d_passes", passes),
    };
    // With no grace time every launched test is overdue at the first wake-up after its
    // launch, which comes before its own result is reported.
    RunTuning at_once;
    at_once.long_running_after = std::chrono::milliseconds(0);
    for (const std::uint64_t threads : {1U, 2U}) {
        RunOptions options = serial_options();
        options.test_threads = threads;
        const RunOutput output = run(options, tests, at_once);
        ASSERT_TRUE(output.result.status.ok());
        std::string expected =
            "\nrunning 4 tests\n"
            "test a_passes ... ok\n"
            "test b_passes ... ok\n"
            "test c_ignored ... ignored\n"
            "test d_passes ... ok\n"
            "\ntest result: ok. 3 passed; 0 failed; 1 ignored; 0 measured; "
            "0 filtered out; finished in T\n\n";
        // A serial run gives no such notices, even with a grace time of zero; its report is the
        // plain one.
        if (threads == 1) {
            EXPECT_EQ(normalised(output.text), expected);
            continue;
        }
        // In parallel each launched test (the ignored one too, whose result also comes through
        // the run's channel) is reported overdue once, before its result.
        for (const std::string_view name : {"a_passes", "b_passes", "c_ignored", "d_passes"})
            expected += "test " + std::string(name) + " has been running for over 60 seconds\n";
        // The order among the tests varies in parallel, so lines are compared sorted. That also
        // proves one notice per test, since a second one would add a line.
        EXPECT_EQ(sorted_lines(normalised(output.text)), sorted_lines(expected)) << output.text;
        for (const std::string_view name : {"a_passes", "b_passes", "c_ignored", "d_passes"}) {
            const std::string test(name);
            // Sorting hides the order, so it is checked here on the raw text: the notice must
            // begin before the line with the test's result. A missing notice fails as well,
            // because npos is the largest position.
            EXPECT_LT(output.text.find("test " + test + " has been running for over 60 seconds"),
                      output.text.find("test " + test + " ... "))
                << output.text;
        }
    }
}

TEST(RunControl, CapturedOutputIsShownWithShowOutputAndEmptyWithoutCapture) {
    const std::vector<TestDescriptor> tests = {
        described("a_prints", prints_hello),
        expecting_failure(described("c_no_panic", passes)),
    };
    RunOptions options = serial_options();
    options.show_output = true;
    const RunOutput captured = run(options, tests);
    ASSERT_TRUE(captured.result.status.ok());
    // Used for both runs below: the note about the missing panic is made by the run and not
    // printed by the test, so it appears with and without capture.
    const std::string c_no_panic_failure =
        "\nfailures:\n\n---- c_no_panic stdout ----\n"
        "note: test did not panic as expected at t.cpp:4:2\n"
        "\nfailures:\n    c_no_panic\n";
    const std::string tally =
        "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; "
        "0 filtered out; finished in T\n\n";
    // Successes come before failures, each with the output sections first and the list of names
    // after them.
    EXPECT_EQ(normalised(captured.text),
              "\nrunning 2 tests\n"
              "test a_prints ... ok\n"
              "test c_no_panic - should panic ... FAILED\n"
              "\nsuccesses:\n\n---- a_prints stdout ----\nhello\n\n"
              "\nsuccesses:\n    a_prints\n" +
                  c_no_panic_failure + tally);

    // Without capture the printing goes to the console (here: the test's own standard
    // output); only the note of a failure with a message is left to show.
    options.no_capture = true;
    options.show_output = true;
    const RunOutput uncaptured = run(options, tests);
    ASSERT_TRUE(uncaptured.result.status.ok());
    // a_prints still appears in the list of successes but has no output section, as nothing was
    // captured for it.
    EXPECT_EQ(normalised(uncaptured.text),
              "\nrunning 2 tests\n"
              "test a_prints ... ok\n"
              "test c_no_panic - should panic ... FAILED\n"
              "\nsuccesses:\n\nsuccesses:\n    a_prints\n" +
                  c_no_panic_failure + tally);
}

#ifdef _WIN32

RunnerOutcome ends_its_thread_silently() {
    // Printed before the thread ends, so the test can check that output captured up to that point
    // still reaches the report.
    print("about to end\n");
    // The thread stops inside this call: no destructor runs and nothing is handed over. The return
    // below is there only to complete the function.
    TerminateThread(GetCurrentThread(), 0);
    return std::nullopt;
}

// A worker the system ends with no clean-up sends no completion: the serial run finds it at
// the join, the parallel run by looking at its threads while it waits. Either way the test is
// reported, the report is closed, and the run stops with a failure naming the test.
TEST(RunControl, AWorkerEndedWithoutCleanUpIsFoundAndStopsTheRun) {
    for (const std::size_t threads : {1u, 2u}) {
        RunOptions options;
        options.test_threads = threads;
        const std::vector<TestDescriptor> tests = {
            described("a_passes", passes),
            described("b_ends_silently", ends_its_thread_silently),
        };
        RunTuning tuning;
        // A short interval lets the parallel run notice the vanished thread quickly; the serial
        // run finds it at the join.
        tuning.look_for_silent_ends_every = std::chrono::milliseconds(10);
        // Such an end stops the run with a failure instead of returning a result, so the helper
        // that catches the stop is needed here.
        const StoppedRun stopped = run_until_stopped(options, tests, FixedEnvironment(), tuning);
        ASSERT_TRUE(stopped.message.has_value()) << threads;
        EXPECT_EQ(*stopped.message,
                  "test b_ends_silently ended its thread without handing over a result");
        const std::string text = normalised(stopped.text);
        EXPECT_NE(text.find("test b_ends_silently ... FAILED\n"), std::string::npos) << text;
        EXPECT_NE(text.find("---- b_ends_silently stdout ----\nabout to end\n"
                            "note: the test's thread ended without handing over a result\n"),
                  std::string::npos)
            << text;
        // The result of a_passes is kept, and the vanished test counts as an ordinary failure in a
        // complete tally, even though the run then stops.
        EXPECT_NE(text.find("test result: FAILED. 1 passed; 1 failed;"), std::string::npos) << text;
    }
}

#endif

}  // namespace
}  // namespace run_front_end
