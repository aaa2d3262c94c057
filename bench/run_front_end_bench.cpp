// Speed and memory of the run front end, measured against its floors and against a peer.
//
//   run_front_end_bench    measure everything and print the figures
//
// Every figure comes from whole child processes with standard output on /dev/null, started
// in pairs that alternate (A B A B ...), so that a change in the machine's load falls on both
// sides alike; each comparison prints the median of the pairs' ratios and their spread. The
// children are this program again, in one of two modes,
//
//   run_front_end_bench suite trivial|sleep|print|print_fail TESTS REPEATS FD [front-end arguments]
//   run_front_end_bench floor THREADS TESTS FD
//   run_front_end_bench trace FD
//
// and the GoogleTest peer built beside it (gtest_peer trivial|sleep TESTS [arguments]).
// "suite" builds a table of TESTS generated tests that return at once ("trivial"), sleep
// 10 ms ("sleep"), or print 100 MB through std::cout in lines of 100 bytes and pass ("print")
// or then fail ("print_fail"), and runs it REPEATS times through run_static_suite, exactly as a
// real suite's entry point does; on descriptor FD it reports the median wall time of one run, in
// microseconds. "floor" does the least that
// running TESTS tests on THREADS threads takes: bare threads with the workers' 2 MiB stack,
// THREADS at a time, each joined and followed by one line written to standard output; it
// reports its wall time on FD the same way. "trace" writes two trimmed stack traces of its
// own stack, the way a failure report does, and reports the wall time of each on FD: the
// first reads the program's debug data, the second finds it cached.
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "run_front_end/failure_stop.h"
#include "run_front_end/suite_entry.h"
#include "run_front_end/test_registration.h"
#include "run_records.h"
#include "stack_trace.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kStackSize = 2 * 1024 * 1024;
constexpr std::size_t kTrivialTests = 10'000;
constexpr int kFloorPairs = 15;
constexpr int kPeerPairs = 7;
constexpr int kSleepPairs = 5;
constexpr std::size_t kSleepTests = 200;
constexpr auto kSleepPerTest = std::chrono::milliseconds(10);
constexpr std::size_t kPrintedBytes = 100'000'000;
constexpr std::size_t kPrintedLine = 100;
constexpr int kPrintPairs = 5;
constexpr std::size_t kLargeSuite = 100'000;
constexpr int kFormatPairs = 5;

// Targets the front end is held to: ratios of medians of pairs.
constexpr double kSerialPerFloor = 1.1;
constexpr double kParallelPerFloor = 1.2;
constexpr double kSleepPerPeer = 0.52;
constexpr double kListingPerPeer = 1.0;
constexpr double kLinearTolerance = 0.25;       // growth per test may differ by this share
constexpr double kCapturedPeakPerHeld = 1.3;    // against the printed bytes + a quiet run's peak
constexpr double kCapturedPerUncaptured = 1.2;  // against --nocapture into /dev/null
constexpr double kFormatPerPretty = 1.2;        // JSON lines and JUnit against the pretty report
constexpr int kTracePairs = 9;
constexpr double kFirstTraceMs = 50;  // the first trace, which reads the debug data

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2.0;
}

double elapsed_us(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// --- the child: one suite run ---------------------------------------------------------

void trivial_body() {}

void sleeping_body() {
    std::this_thread::sleep_for(kSleepPerTest);
}

void printing_body() {
    const std::string line = std::string(kPrintedLine - 1, 'x') + "\n";
    for (std::size_t printed = 0; printed < kPrintedBytes; printed += line.size())
        std::cout << line;
}

void printing_then_failing_body() {
    printing_body();
    run_front_end::raise_failure("printed it all, then failed");
}

bool write_line(int fd, const std::string& line) {
    const std::string text = line + "\n";
    return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

int suite_main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: %s suite trivial|sleep TESTS REPEATS FD [front-end arguments]\n",
                     argv[0]);
        return 2;
    }
    const std::string kind = argv[2];
    const auto count = static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10));
    const int repeats = std::max(1, std::atoi(argv[4]));
    const int report_fd = std::atoi(argv[5]);

    run_front_end::TestRunner runner;
    if (kind == "trivial") {
        runner.test = &run_front_end::run_body<trivial_body>;
    } else if (kind == "sleep") {
        runner.test = &run_front_end::run_body<sleeping_body>;
    } else if (kind == "print") {
        runner.test = &run_front_end::run_body<printing_body>;
    } else if (kind == "print_fail") {
        runner.test = &run_front_end::run_body<printing_then_failing_body>;
    } else {
        std::fprintf(stderr, "unknown suite kind: %s\n", kind.c_str());
        return 2;
    }

    // Names are zero-padded so the table stands in ascending order, as tables must; the
    // deque keeps every name at a fixed address for the life of the process.
    std::deque<std::string> names;
    std::vector<run_front_end::TestDescriptor> tests;
    tests.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "bench_test_%06zu", index);
        names.emplace_back(name);
        tests.push_back(run_front_end::registered_test(names.back(), run_front_end::plain_test(),
                                                       runner, run_front_end::TestKind::Unit,
                                                       "bench/run_front_end_bench.cpp", 1, 1));
    }

    std::vector<char*> front_end_args{argv[0]};
    for (int index = 6; index < argc; ++index)
        front_end_args.push_back(argv[index]);
    front_end_args.push_back(nullptr);
    const int front_end_argc = static_cast<int>(front_end_args.size() - 1);

    // A failed run ends the process with status 101; a passed one returns here.
    std::vector<double> walls;
    for (int run = 0; run < repeats; ++run) {
        const Clock::time_point start = Clock::now();
        run_front_end::run_static_suite(front_end_argc, front_end_args.data(),
                                        run_front_end::TestTable::built_at_run_time(tests));
        walls.push_back(elapsed_us(start, Clock::now()));
    }
    if (!write_line(report_fd, std::to_string(median(walls))))
        return 2;
    close(report_fd);
    return 0;
}

// --- the cost of a stack trace --------------------------------------------------------------

[[gnu::noinline]] double timed_trace_us() {
    const Clock::time_point start = Clock::now();
    const std::string text =
        run_front_end::render_stack_trace(run_front_end::StackTraceMode::Trimmed);
    const double wall = elapsed_us(start, Clock::now());
    return text.find(" at ") == std::string::npos ? -1.0 : wall;  // no position: no figure
}

int trace_main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s trace FD\n", argv[0]);
        return 2;
    }
    const int report_fd = std::atoi(argv[2]);
    const double first = timed_trace_us();
    const double later = timed_trace_us();
    if (first < 0 || later < 0) {
        std::fprintf(stderr, "the trace shows no source position\n");
        return 2;
    }
    if (!write_line(report_fd, std::to_string(first) + " " + std::to_string(later)))
        return 2;
    close(report_fd);
    return 0;
}

// --- the floor: bare threads ------------------------------------------------------------

void* empty_thread(void* argument) {
    static_cast<std::atomic<int>*>(argument)->fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

int floor_main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s floor THREADS TESTS FD\n", argv[0]);
        return 2;
    }
    const auto threads = std::max<std::size_t>(1, std::strtoull(argv[2], nullptr, 10));
    const auto tests = static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10));
    const int report_fd = std::atoi(argv[4]);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackSize);
    std::atomic<int> counter{0};
    std::deque<pthread_t> running;
    std::size_t started = 0;
    std::size_t ended = 0;
    const Clock::time_point start = Clock::now();
    while (ended < tests) {
        while (running.size() < threads && started < tests) {
            pthread_t thread;
            if (pthread_create(&thread, &attributes, &empty_thread, &counter) != 0) {
                std::perror("pthread_create");
                return 1;
            }
            running.push_back(thread);
            ++started;
        }
        // The oldest first: with bare threads that do nothing it is also the first to end.
        pthread_join(running.front(), nullptr);
        running.pop_front();
        char line[64];
        const int length =
            std::snprintf(line, sizeof line, "test bench_test_%06zu ... ok\n", ended++);
        if (write(STDOUT_FILENO, line, static_cast<std::size_t>(length)) != length)
            return 1;
    }
    const double wall = elapsed_us(start, Clock::now());
    pthread_attr_destroy(&attributes);
    if (!write_line(report_fd, std::to_string(wall)))
        return 2;
    close(report_fd);
    return 0;
}

// --- the measuring parent -------------------------------------------------------------

struct ChildRun {
    double process_wall_us = 0;  // the whole child, from fork to its end
    double run_wall_us = 0;      // what the child measured itself: a run, or the floor's loop
    double second_us = 0;        // a second figure it measured, where it reports one
    long peak_kib = 0;           // the child's peak resident memory
};

std::string program_directory() {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0)
        return ".";
    self.resize(static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/'));
}

// Stands for the descriptor a child reports on, among its arguments.
constexpr std::string_view kReportFd = "{FD}";

// Runs `arguments` in a child with standard output on /dev/null and takes its peak resident
// memory from wait4(). A child with the argument kReportFd gets the write end of a pipe in
// its place and reports on it what it measured itself. Ends the program when the child ends
// other than with `expected_status`.
ChildRun run_child(std::vector<std::string> arguments, int expected_status = 0) {
    int pipe_fds[2] = {-1, -1};
    const auto fd_argument = std::find(arguments.begin(), arguments.end(), kReportFd);
    const bool reports = fd_argument != arguments.end();
    if (reports) {
        if (pipe(pipe_fds) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        *fd_argument = std::to_string(pipe_fds[1]);
    }
    std::vector<char*> child_argv;
    for (std::string& argument : arguments)
        child_argv.push_back(argument.data());
    child_argv.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        if (reports)
            close(pipe_fds[0]);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0)
            _exit(127);
        // A run that fails on purpose reports its failure on standard error: not the reader's.
        if (expected_status != 0 && dup2(null_fd, STDERR_FILENO) < 0)
            _exit(127);
        close(null_fd);
        execv(child_argv[0], child_argv.data());
        _exit(127);
    }
    std::string report;
    if (reports) {
        close(pipe_fds[1]);
        char buffer[256];
        for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, static_cast<std::size_t>(got));
        close(pipe_fds[0]);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        std::exit(1);
    }
    const Clock::time_point end = Clock::now();
    std::string command;
    for (const std::string& argument : arguments)
        command += " " + argument;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status) {
        std::fprintf(stderr, "child failed (status %d):%s\n", status, command.c_str());
        std::exit(1);
    }

    ChildRun result;
    result.process_wall_us = elapsed_us(start, end);
    result.peak_kib = usage.ru_maxrss;
    if (reports &&
        std::sscanf(report.c_str(), "%lf %lf", &result.run_wall_us, &result.second_us) < 1) {
        std::fprintf(stderr, "child reported nothing:%s\n", command.c_str());
        std::exit(1);
    }
    return result;
}

// The ratios of pairs of measurements: their median and their spread.
struct Ratios {
    std::vector<double> values;
    std::vector<double> a_values;
    std::vector<double> b_values;

    void add(double a, double b) {
        a_values.push_back(a);
        b_values.push_back(b);
        values.push_back(a / b);
    }
    double median_ratio() const { return median(values); }
    double lowest() const { return *std::min_element(values.begin(), values.end()); }
    double highest() const { return *std::max_element(values.begin(), values.end()); }
};

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

void print_ratio(const char* what, const char* a_name, const char* b_name, const Ratios& ratios,
                 const char* target_text, bool met) {
    std::printf(
        "%s\n    %s %.1f ms, %s %.1f ms (medians); ratio %.3f, spread %.3f-%.3f over %zu "
        "pairs",
        what, a_name, median(ratios.a_values) / 1000.0, b_name, median(ratios.b_values) / 1000.0,
        ratios.median_ratio(), ratios.lowest(), ratios.highest(), ratios.values.size());
    if (target_text != nullptr)
        std::printf("; target %s: %s", target_text, verdict(met));
    std::printf("\n");
}

// The one-minute load average: every figure here is a wall time, so a busy machine shows.
std::string load_average() {
    std::ifstream loadavg("/proc/loadavg");
    std::string first;
    loadavg >> first;
    return first.empty() ? "unknown" : first;
}

std::string cpu_model() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos)
                return line.substr(line.find_first_not_of(' ', colon + 1));
        }
    }
    return "unknown";
}

// The front end reads these; a benchmark run must not depend on the caller's settings.
void clear_front_end_environment() {
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("TESTRUN_", 0) == 0 || text.rfind("TEST_", 0) == 0 ||
            text.rfind("GTEST_", 0) == 0) {
            names.push_back(text.substr(0, text.find('=')));
        }
    }
    for (const std::string& name : names)
        unsetenv(name.c_str());
}

double mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

using SuiteCommand = std::function<std::vector<std::string>(
    const std::string& kind, std::size_t tests, const std::vector<std::string>& arguments)>;

// A failed run ends with status 101: a test that prints and then fails.
constexpr int kFailedRunStatus = 101;

// One test printing 100 MB through std::cout: what capture costs in memory (against holding
// the bytes once beside a quiet run) and in time (against --nocapture into /dev/null).
void measure_output_heavy_tests(const SuiteCommand& ours) {
    const long quiet_kib = run_child(ours("trivial", 1, {})).peak_kib;
    const double held_kib =
        static_cast<double>(kPrintedBytes) / 1024.0 + static_cast<double>(quiet_kib);
    for (const bool fails : {false, true}) {
        const std::string kind = fails ? "print_fail" : "print";
        const int status = fails ? kFailedRunStatus : 0;
        Ratios ratios;
        long peak_kib = 0;
        // A failed run ends before it could report its own time: whole processes are compared.
        const auto command = [&](const std::vector<std::string>& arguments) {
            std::vector<std::string> full = ours(kind, 1, arguments);
            if (fails)
                std::replace(full.begin(), full.end(), std::string(kReportFd), std::string("-1"));
            return full;
        };
        for (int pair = 0; pair < kPrintPairs; ++pair) {
            const ChildRun captured = run_child(command({}), status);
            const ChildRun uncaptured = run_child(command({"--nocapture"}), status);
            ratios.add(captured.process_wall_us, uncaptured.process_wall_us);
            peak_kib = std::max(peak_kib, captured.peak_kib);
        }
        const double peak_share = static_cast<double>(peak_kib) / held_kib;
        std::printf(
            "one test printing 100 MB through std::cout, %s, captured\n    peak %.1f MiB = "
            "%.2f x (100 MB + a quiet run's %.1f MiB); target <= %.2f: %s\n",
            fails ? "failing" : "passing", mib(peak_kib), peak_share, mib(quiet_kib),
            kCapturedPeakPerHeld, verdict(peak_share <= kCapturedPeakPerHeld));
        char target_text[32];
        std::snprintf(target_text, sizeof target_text, "<= %.2f", kCapturedPerUncaptured);
        print_ratio(("    the same against --nocapture into /dev/null (" +
                     std::string(fails ? "failing" : "passing") + ")")
                        .c_str(),
                    "captured", "--nocapture", ratios, target_text,
                    ratios.median_ratio() <= kCapturedPerUncaptured);
    }
}

// JSON lines and JUnit on a large suite: time against the pretty report, and memory that
// grows by the same amount for every test.
void measure_machine_readable_formats(const SuiteCommand& ours) {
    setenv("TESTRUN_UNSTABLE", "1", 1);
    const std::string large = std::to_string(kLargeSuite);
    for (const char* format : {"json", "junit"}) {
        const std::vector<std::string> arguments{"-Zunstable-options", "--format", format};
        Ratios ratios;
        for (int pair = 0; pair < kFormatPairs; ++pair) {
            ratios.add(run_child(ours("trivial", kLargeSuite, arguments)).run_wall_us,
                       run_child(ours("trivial", kLargeSuite, {})).run_wall_us);
        }
        char target_text[32];
        std::snprintf(target_text, sizeof target_text, "<= %.2f", kFormatPerPretty);
        print_ratio((large + " trivial tests, --format " + format + " against pretty").c_str(),
                    format, "pretty", ratios, target_text,
                    ratios.median_ratio() <= kFormatPerPretty);
        const long peak_quarter = run_child(ours("trivial", kLargeSuite / 4, arguments)).peak_kib;
        const long peak_half = run_child(ours("trivial", kLargeSuite / 2, arguments)).peak_kib;
        const long peak_whole = run_child(ours("trivial", kLargeSuite, arguments)).peak_kib;
        const double growth_low = static_cast<double>(peak_half - peak_quarter) * 1024.0 /
                                  static_cast<double>(kLargeSuite / 4);
        const double growth_high = static_cast<double>(peak_whole - peak_half) * 1024.0 /
                                   static_cast<double>(kLargeSuite / 2);
        const bool linear = std::abs(growth_high - growth_low) <=
                            kLinearTolerance * std::max(growth_low, growth_high);
        std::printf(
            "    peak %.1f MiB; growth per test %.0f bytes from %zu to %zu tests, %.0f bytes "
            "from %zu to %zu; target linear (within %.0f%%): %s\n",
            mib(peak_whole), growth_low, kLargeSuite / 4, kLargeSuite / 2, growth_high,
            kLargeSuite / 2, kLargeSuite, kLinearTolerance * 100.0, verdict(linear));
    }
    unsetenv("TESTRUN_UNSTABLE");
}

int driver_main() {
    clear_front_end_environment();
    std::printf("run front end benchmark: %ld processors online, %s\n",
                sysconf(_SC_NPROCESSORS_ONLN), cpu_model().c_str());
    std::printf(
        "load average at the start: %s (every figure is a wall time: run it on an idle "
        "machine)\n",
        load_average().c_str());
    const std::string self = "/proc/self/exe";
    const std::string peer = program_directory() + "/gtest_peer";
    const std::string fd(kReportFd);
    const auto ours = [&](const std::string& kind, std::size_t tests,
                          const std::vector<std::string>& arguments) {
        return joined({self, "suite", kind, std::to_string(tests), "1", fd}, arguments);
    };
    const auto theirs = [&](const std::string& kind, std::size_t tests,
                            const std::vector<std::string>& arguments) {
        return joined({peer, kind, std::to_string(tests)}, arguments);
    };
    const auto bare_threads = [&](int threads, std::size_t tests) {
        return std::vector<std::string>{self, "floor", std::to_string(threads),
                                        std::to_string(tests), fd};
    };
    const std::string trivial_count = std::to_string(kTrivialTests);

    std::printf(
        "\nA against B: whole child processes, output to /dev/null, in alternating pairs"
        "\n(A B A B ...); ratio = A / B, the median of the pairs' ratios and their "
        "spread\n\n");

    // Against the floors: the time of the run (inside the child) against the floor's loop.
    for (const int threads : {1, 2}) {
        Ratios ratios;
        const std::vector<std::string> run =
            ours("trivial", kTrivialTests, {"--test-threads", std::to_string(threads)});
        const std::vector<std::string> floor = bare_threads(threads, kTrivialTests);
        for (int pair = 0; pair < kFloorPairs; ++pair)
            ratios.add(run_child(run).run_wall_us, run_child(floor).run_wall_us);
        const double target = threads == 1 ? kSerialPerFloor : kParallelPerFloor;
        const std::string what = trivial_count + " trivial tests, --test-threads " +
                                 std::to_string(threads) + ", against bare threads " +
                                 std::to_string(threads) + " at a time";
        char target_text[32];
        std::snprintf(target_text, sizeof target_text, "<= %.2f", target);
        print_ratio(what.c_str(), "run", "floor", ratios, target_text,
                    ratios.median_ratio() <= target);
        std::printf("    the floor costs %.1f us a test\n",
                    median(ratios.b_values) / static_cast<double>(kTrivialTests));
    }

    // Against GoogleTest: whole processes, our default concurrency against its serial run.
    Ratios trivial;
    long our_peak_kib = 0;
    long their_peak_kib = 0;
    for (int pair = 0; pair < kPeerPairs; ++pair) {
        const ChildRun a = run_child(ours("trivial", kTrivialTests, {}));
        const ChildRun b = run_child(theirs("trivial", kTrivialTests, {}));
        trivial.add(a.process_wall_us, b.process_wall_us);
        our_peak_kib = std::max(our_peak_kib, a.peak_kib);
        their_peak_kib = std::max(their_peak_kib, b.peak_kib);
    }
    print_ratio((trivial_count + " trivial tests, default concurrency, against GoogleTest").c_str(),
                "ours", "GoogleTest", trivial, nullptr, true);

    Ratios sleeping;
    for (int pair = 0; pair < kSleepPairs; ++pair) {
        sleeping.add(run_child(ours("sleep", kSleepTests, {})).process_wall_us,
                     run_child(theirs("sleep", kSleepTests, {})).process_wall_us);
    }
    char sleep_target[32];
    std::snprintf(sleep_target, sizeof sleep_target, "<= %.2f", kSleepPerPeer);
    print_ratio(
        (std::to_string(kSleepTests) + " tests sleeping " + std::to_string(kSleepPerTest.count()) +
         " ms, default concurrency, against GoogleTest (serial)")
            .c_str(),
        "ours", "GoogleTest", sleeping, sleep_target, sleeping.median_ratio() <= kSleepPerPeer);

    Ratios listing;
    for (int pair = 0; pair < kPeerPairs; ++pair) {
        listing.add(
            run_child(ours("trivial", kTrivialTests, {"--list"})).process_wall_us,
            run_child(theirs("trivial", kTrivialTests, {"--gtest_list_tests"})).process_wall_us);
    }
    char listing_target[32];
    std::snprintf(listing_target, sizeof listing_target, "<= %.2f", kListingPerPeer);
    print_ratio(("listing " + trivial_count + " tests, against --gtest_list_tests").c_str(), "ours",
                "GoogleTest", listing, listing_target, listing.median_ratio() <= kListingPerPeer);

    // The first stack trace of a process reads the debug data; a later one finds it read.
    Ratios traces;
    for (int pair = 0; pair < kTracePairs; ++pair) {
        const ChildRun run = run_child({self, "trace", fd});
        traces.add(run.run_wall_us, run.second_us);
    }
    char trace_target[32];
    std::snprintf(trace_target, sizeof trace_target, "first <= %.0f ms", kFirstTraceMs);
    print_ratio(
        "a trimmed stack trace with source positions: the first of a process against a "
        "later one",
        "first", "later", traces, trace_target, median(traces.a_values) <= kFirstTraceMs * 1000.0);

    // Memory: the peak for the trivial suite against GoogleTest's, and its growth per test
    // from 1,000 to 10,000 tests against that from 10,000 to 20,000.
    const long peak_1000 = run_child(ours("trivial", 1'000, {})).peak_kib;
    const long peak_20000 = run_child(ours("trivial", 2 * kTrivialTests, {})).peak_kib;
    const double growth_low = static_cast<double>(our_peak_kib - peak_1000) * 1024.0 /
                              static_cast<double>(kTrivialTests - 1'000);
    const double growth_high = static_cast<double>(peak_20000 - our_peak_kib) * 1024.0 /
                               static_cast<double>(kTrivialTests);
    const bool linear =
        std::abs(growth_high - growth_low) <= kLinearTolerance * std::max(growth_low, growth_high);
    std::printf(
        "peak memory, %s trivial tests\n    ours %.2f MiB, GoogleTest %.2f MiB; "
        "target below GoogleTest's: %s\n",
        trivial_count.c_str(), mib(our_peak_kib), mib(their_peak_kib),
        verdict(our_peak_kib < their_peak_kib));
    std::printf(
        "    growth per test: %.0f bytes from 1,000 to %s tests, %.0f bytes from %s to "
        "%zu; target linear (within %.0f%%): %s\n",
        growth_low, trivial_count.c_str(), growth_high, trivial_count.c_str(), 2 * kTrivialTests,
        kLinearTolerance * 100.0, verdict(linear));
    std::printf(
        "    the tally's record of a passed test is %zu bytes (plus its output), a "
        "descriptor %zu bytes\n",
        sizeof(run_front_end::ReportedTest), sizeof(run_front_end::TestDescriptor));

    measure_output_heavy_tests(ours);
    measure_machine_readable_formats(ours);
    std::printf("load average at the end: %s\n", load_average().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "suite") == 0)
        return suite_main(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "floor") == 0)
        return floor_main(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "trace") == 0)
        return trace_main(argc, argv);
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s\n", argv[0]);
        return 2;
    }
    return driver_main();
}
