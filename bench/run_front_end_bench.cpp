// Speed and memory of the run front end, measured against the cost of a bare thread.
//
//   run_front_end_bench                      measure everything and print the figures
//   run_front_end_bench suite KIND N FD ARGS one suite run (used by the measurement itself)
//
// The measurement starts this program again as a child for every suite run, with standard
// output on /dev/null, and takes the child's wall time and peak resident memory from
// wait4(). A suite holds N generated tests that either return at once ("trivial") or sleep
// 10 ms ("sleep"); they run through run_static_suite exactly as a real suite's tests do.
// Before the run starts, the child writes its own peak resident memory to descriptor FD so
// the memory of the generated table can be told apart from what the run adds.
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "run_records.h"
#include "suite_entry.h"
#include "test_registration.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kStackSize = 2 * 1024 * 1024;
constexpr int kFloorIterations = 10'000;
constexpr int kFloorBatches = 3;
constexpr std::size_t kSleepTests = 200;
constexpr auto kSleepPerTest = std::chrono::milliseconds(10);

// Targets the front end is held to.
constexpr double kOverheadPerFloor = 1.5;
constexpr double kSpeedupRatio = 0.55;
constexpr double kPeakMiB = 64.0;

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

// User plus system time of a usage record, in microseconds.
double cpu_us(const rusage& usage) {
    auto us = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_usec);
    };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

// --- the child: one suite run ---------------------------------------------------------

void trivial_body() {}

void sleeping_body() {
    std::this_thread::sleep_for(kSleepPerTest);
}

long peak_rss_kib_self() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int suite_main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s suite trivial|sleep N FD [front-end arguments]\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[2];
    const auto count = static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10));
    const int report_fd = std::atoi(argv[4]);

    run_front_end::TestRunner runner;
    if (kind == "trivial") {
        runner.test = &run_front_end::run_body<trivial_body>;
    } else if (kind == "sleep") {
        runner.test = &run_front_end::run_body<sleeping_body>;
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

    const std::string before_run = std::to_string(peak_rss_kib_self()) + "\n";
    if (write(report_fd, before_run.data(), before_run.size()) < 0)
        return 2;
    close(report_fd);

    std::vector<char*> front_end_args{argv[0]};
    for (int index = 5; index < argc; ++index)
        front_end_args.push_back(argv[index]);
    front_end_args.push_back(nullptr);
    run_front_end::run_static_suite(static_cast<int>(front_end_args.size() - 1),
                                    front_end_args.data(), tests);
    return 0;
}

// --- the measuring parent -------------------------------------------------------------

struct ChildRun {
    double wall_us = 0;
    double cpu_us = 0;        // user plus system time of every thread of the child
    long peak_kib = 0;        // the child's peak resident memory
    long before_run_kib = 0;  // its peak just before the run started (table built)
};

// Runs `bench_suite KIND N FD --test-threads THREADS` in a child with standard output on
// /dev/null; ends the program when the child fails.
ChildRun run_child(const std::string& kind, std::size_t tests, int threads) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const std::string count_text = std::to_string(tests);
    const std::string fd_text = std::to_string(pipe_fds[1]);
    const std::string threads_text = std::to_string(threads);
    char self[] = "/proc/self/exe";
    char suite[] = "suite";
    char test_threads[] = "--test-threads";
    std::vector<char*> child_argv{self,
                                  suite,
                                  const_cast<char*>(kind.c_str()),
                                  const_cast<char*>(count_text.c_str()),
                                  const_cast<char*>(fd_text.c_str()),
                                  test_threads,
                                  const_cast<char*>(threads_text.c_str()),
                                  nullptr};

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        close(pipe_fds[0]);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0)
            _exit(127);
        close(null_fd);
        execv(self, child_argv.data());
        _exit(127);
    }
    close(pipe_fds[1]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        std::exit(1);
    }
    const Clock::time_point end = Clock::now();

    char buffer[64] = {};
    const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer - 1);
    close(pipe_fds[0]);

    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "suite run failed (%s, %zu tests, %d threads): status %d\n",
                     kind.c_str(), tests, threads, status);
        std::exit(1);
    }
    ChildRun result;
    result.wall_us = elapsed_us(start, end);
    result.cpu_us = cpu_us(usage);
    result.peak_kib = usage.ru_maxrss;
    result.before_run_kib = got > 0 ? std::atol(buffer) : 0;
    return result;
}

// The median wall time and the largest peaks of `repeats` runs of one suite.
ChildRun measure(const std::string& kind, std::size_t tests, int threads, int repeats) {
    std::vector<double> walls;
    std::vector<double> cpus;
    ChildRun summary;
    for (int run = 0; run < repeats; ++run) {
        const ChildRun one = run_child(kind, tests, threads);
        walls.push_back(one.wall_us);
        cpus.push_back(one.cpu_us);
        summary.peak_kib = std::max(summary.peak_kib, one.peak_kib);
        summary.before_run_kib = std::max(summary.before_run_kib, one.before_run_kib);
    }
    summary.wall_us = median(walls);
    summary.cpu_us = median(cpus);
    return summary;
}

void* empty_thread(void* argument) {
    static_cast<std::atomic<int>*>(argument)->fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

struct Floor {
    double wall_us = 0;
    double cpu_us = 0;
};

// The floor: creating, running and joining one thread with a 2 MiB stack, the way the
// front end starts each test's thread (median of a few batches, per thread).
Floor thread_floor() {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackSize);
    std::atomic<int> counter{0};
    auto one_thread = [&] {
        pthread_t thread;
        if (pthread_create(&thread, &attributes, &empty_thread, &counter) != 0) {
            std::perror("pthread_create");
            std::exit(1);
        }
        pthread_join(thread, nullptr);
    };
    for (int warm_up = 0; warm_up < 100; ++warm_up)
        one_thread();
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int batch = 0; batch < kFloorBatches; ++batch) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const Clock::time_point start = Clock::now();
        for (int iteration = 0; iteration < kFloorIterations; ++iteration)
            one_thread();
        walls.push_back(elapsed_us(start, Clock::now()) / kFloorIterations);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        cpus.push_back((cpu_us(after) - cpu_us(before)) / kFloorIterations);
    }
    pthread_attr_destroy(&attributes);
    return Floor{median(walls), median(cpus)};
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
        if (text.rfind("TESTRUN_", 0) == 0)
            names.push_back(text.substr(0, text.find('=')));
    }
    for (const std::string& name : names)
        unsetenv(name.c_str());
}

double mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

int driver_main() {
    clear_front_end_environment();
    std::printf("run front end benchmark: %ld processors online, %s\n",
                sysconf(_SC_NPROCESSORS_ONLN), cpu_model().c_str());
    std::printf(
        "load average at the start: %s (the targets are wall times: run it on an idle "
        "machine)\n",
        load_average().c_str());

    const Floor floor = thread_floor();
    std::printf(
        "\nthread floor (create, run, join; 2 MiB stack; median of %d x %d): "
        "%.2f us wall, %.2f us CPU per thread\n",
        kFloorBatches, kFloorIterations, floor.wall_us, floor.cpu_us);

    struct Row {
        std::size_t tests;
        int repeats;
    };
    const Row rows[] = {{1, 21}, {1'000, 7}, {10'000, 5}};
    const int thread_counts[] = {1, 2};

    std::printf(
        "\ntrivial tests, output to /dev/null; medians of the repeats; per test: "
        "(suite - empty suite) / tests\n");
    std::printf("%7s %6s %9s %12s %8s %12s %8s %9s %9s\n", "threads", "tests", "wall ms",
                "wall/test us", "x floor", "CPU/test us", "x floor", "peak MiB", "run MiB");
    bool overhead_met = true;
    long peak_10000_kib = 0;
    double growth_per_test_bytes = 0;
    for (const int threads : thread_counts) {
        const ChildRun baseline = measure("trivial", 0, threads, 21);
        const long baseline_added = baseline.peak_kib - baseline.before_run_kib;
        std::printf("%7d %6d %9.2f %12s %8s %12s %8s %9.2f %9.2f\n", threads, 0,
                    baseline.wall_us / 1000.0, "-", "-", "-", "-", mib(baseline.peak_kib),
                    mib(baseline_added));
        for (const Row& row : rows) {
            const ChildRun run = measure("trivial", row.tests, threads, row.repeats);
            const auto tests = static_cast<double>(row.tests);
            const double wall_per_test = (run.wall_us - baseline.wall_us) / tests;
            const double cpu_per_test = (run.cpu_us - baseline.cpu_us) / tests;
            const long added = run.peak_kib - run.before_run_kib;
            std::printf("%7d %6zu %9.2f %12.2f %8.2f %12.2f %8.2f %9.2f %9.2f\n", threads,
                        row.tests, run.wall_us / 1000.0, wall_per_test,
                        wall_per_test / floor.wall_us, cpu_per_test, cpu_per_test / floor.cpu_us,
                        mib(run.peak_kib), mib(added));
            // One test's figure is mostly noise around the baseline; the target is judged
            // on the large suites.
            if (row.tests >= 1'000 && wall_per_test > kOverheadPerFloor * floor.wall_us)
                overhead_met = false;
            if (row.tests == 10'000) {
                peak_10000_kib = std::max(peak_10000_kib, run.peak_kib);
                growth_per_test_bytes =
                    std::max(growth_per_test_bytes, static_cast<double>(added - baseline_added) *
                                                        1024.0 / static_cast<double>(row.tests));
            }
        }
    }
    std::printf(
        "(peak MiB: the child's peak resident memory; run MiB: what the run added to "
        "the peak reached once the test table was built)\n");

    std::printf("\n%zu tests sleeping %lld ms each (median of 3)\n", kSleepTests,
                static_cast<long long>(kSleepPerTest.count()));
    const ChildRun serial = measure("sleep", kSleepTests, 1, 3);
    const ChildRun parallel = measure("sleep", kSleepTests, 2, 3);
    const double ratio = parallel.wall_us / serial.wall_us;
    std::printf("serial %.1f ms, 2 threads %.1f ms, ratio %.3f\n", serial.wall_us / 1000.0,
                parallel.wall_us / 1000.0, ratio);

    std::printf(
        "\nmemory: the run adds %.0f bytes per test at its peak (10,000 tests against "
        "none);\nthe tally's record of a passed test is %zu bytes (plus its output), a "
        "descriptor %zu bytes\n",
        growth_per_test_bytes, sizeof(run_front_end::ReportedTest),
        sizeof(run_front_end::TestDescriptor));
    std::printf("load average at the end: %s\n", load_average().c_str());

    std::printf("\ntargets\n");
    std::printf("  wall time per test <= %.1f x floor (%.2f us), 1,000 and 10,000 tests: %s\n",
                kOverheadPerFloor, kOverheadPerFloor * floor.wall_us, verdict(overhead_met));
    std::printf("  200 x 10 ms with 2 threads <= %.2f of serial (%.3f): %s\n", kSpeedupRatio, ratio,
                verdict(ratio <= kSpeedupRatio));
    std::printf("  10,000 tests peak below %.0f MiB (%.2f MiB): %s\n", kPeakMiB,
                mib(peak_10000_kib), verdict(mib(peak_10000_kib) < kPeakMiB));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "suite") == 0)
        return suite_main(argc, argv);
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s\n", argv[0]);
        return 2;
    }
    return driver_main();
}
