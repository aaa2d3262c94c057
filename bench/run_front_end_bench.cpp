// Speed and memory of the run front end, measured against the cost of a bare thread.
//
//   run_front_end_bench    measure everything and print the figures
//
// The measurement starts this program again as a child for every suite,
//
//   run_front_end_bench suite trivial|sleep TESTS REPEATS FD [front-end arguments]
//
// with standard output on /dev/null, and takes the child's peak resident memory from
// wait4(). The child builds a table of TESTS generated tests that either return at once
// ("trivial") or sleep 10 ms ("sleep") and runs it REPEATS times through run_static_suite,
// exactly as a real suite's entry point does. On descriptor FD it reports its peak resident
// memory once the table is built (so the table can be told apart from what the run adds),
// then the median wall and CPU time of one run.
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
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "run_front_end/suite_entry.h"
#include "run_front_end/test_registration.h"
#include "run_records.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kStackSize = 2 * 1024 * 1024;
constexpr int kFloorIterations = 10'000;
constexpr int kRounds = 7;
constexpr int kSleepRounds = 3;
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

// User plus system time of every thread of this process so far, ended threads included.
double process_cpu_us() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpu_us(usage);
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
    if (!write_line(report_fd, std::to_string(peak_rss_kib_self())))
        return 2;

    std::vector<char*> front_end_args{argv[0]};
    for (int index = 6; index < argc; ++index)
        front_end_args.push_back(argv[index]);
    front_end_args.push_back(nullptr);
    const int front_end_argc = static_cast<int>(front_end_args.size() - 1);

    // A failed run ends the process with status 101; a passed one returns here.
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int run = 0; run < repeats; ++run) {
        const double cpu_before = process_cpu_us();
        const Clock::time_point start = Clock::now();
        run_front_end::run_static_suite(front_end_argc, front_end_args.data(),
                                        run_front_end::TestTable::built_at_run_time(tests));
        walls.push_back(elapsed_us(start, Clock::now()));
        cpus.push_back(process_cpu_us() - cpu_before);
    }
    if (!write_line(report_fd, std::to_string(median(walls)) + " " + std::to_string(median(cpus))))
        return 2;
    close(report_fd);
    return 0;
}

// --- the measuring parent -------------------------------------------------------------

struct ChildRun {
    double process_wall_us = 0;  // the whole child, from fork to its end
    double run_wall_us = 0;      // one run_static_suite call (median of the child's repeats)
    double run_cpu_us = 0;       // its user plus system time, every thread included
    long peak_kib = 0;           // the child's peak resident memory
    long before_run_kib = 0;     // its peak once the test table was built, before any run
};

// Runs `suite KIND TESTS REPEATS FD --test-threads THREADS` in a child with standard output
// on /dev/null; ends the program when the child fails.
ChildRun run_child(const std::string& kind, std::size_t tests, int threads, int repeats) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const std::string count_text = std::to_string(tests);
    const std::string repeats_text = std::to_string(repeats);
    const std::string fd_text = std::to_string(pipe_fds[1]);
    const std::string threads_text = std::to_string(threads);
    char self[] = "/proc/self/exe";
    char suite[] = "suite";
    char test_threads[] = "--test-threads";
    std::vector<char*> child_argv{self,
                                  suite,
                                  const_cast<char*>(kind.c_str()),
                                  const_cast<char*>(count_text.c_str()),
                                  const_cast<char*>(repeats_text.c_str()),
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
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        std::exit(1);
    }
    const Clock::time_point end = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "suite run failed (%s, %zu tests, %d threads): status %d\n",
                     kind.c_str(), tests, threads, status);
        std::exit(1);
    }

    ChildRun result;
    result.process_wall_us = elapsed_us(start, end);
    result.peak_kib = usage.ru_maxrss;
    if (std::sscanf(report.c_str(), "%ld %lf %lf", &result.before_run_kib, &result.run_wall_us,
                    &result.run_cpu_us) != 3) {
        std::fprintf(stderr, "suite run (%s, %zu tests) reported nothing\n", kind.c_str(), tests);
        std::exit(1);
    }
    return result;
}

// The runs of one measurement: medians of the times, the largest peaks.
struct Samples {
    std::vector<double> process_walls;
    std::vector<double> run_walls;
    std::vector<double> run_cpus;
    long peak_kib = 0;
    long before_run_kib = 0;

    void add(const ChildRun& run) {
        process_walls.push_back(run.process_wall_us);
        run_walls.push_back(run.run_wall_us);
        run_cpus.push_back(run.run_cpu_us);
        peak_kib = std::max(peak_kib, run.peak_kib);
        before_run_kib = std::max(before_run_kib, run.before_run_kib);
    }
    double process_wall_us() const { return median(process_walls); }
    double run_wall_us() const { return median(run_walls); }
    double run_cpu_us() const { return median(run_cpus); }
    // What the runs added to the peak the child had reached with its table built.
    long run_added_kib() const { return peak_kib - before_run_kib; }
};

void* empty_thread(void* argument) {
    static_cast<std::atomic<int>*>(argument)->fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

// One sample of the floor: creating, running and joining a thread with a 2 MiB stack,
// the way the front end starts each test's thread, averaged over a batch.
ChildRun thread_floor_batch() {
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
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const Clock::time_point start = Clock::now();
    for (int iteration = 0; iteration < kFloorIterations; ++iteration)
        one_thread();
    const Clock::time_point end = Clock::now();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    pthread_attr_destroy(&attributes);
    ChildRun sample;
    sample.run_wall_us = elapsed_us(start, end) / kFloorIterations;
    sample.run_cpu_us = (cpu_us(after) - cpu_us(before)) / kFloorIterations;
    return sample;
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

    // Every measurement is taken once per round and the rounds follow one another, so a
    // change in the machine's load falls on all of them alike. The small suites repeat
    // their run inside the child: one test costs far less than starting a process.
    struct Suite {
        std::size_t tests;
        int threads;
        int repeats;
        Samples samples;
    };
    std::vector<Suite> suites;
    for (const int threads : {1, 2}) {
        suites.push_back({0, threads, 200, {}});
        suites.push_back({1, threads, 200, {}});
        suites.push_back({1'000, threads, 3, {}});
        suites.push_back({10'000, threads, 1, {}});
    }
    Samples floor;
    for (int round = 0; round < kRounds; ++round) {
        floor.add(thread_floor_batch());
        for (Suite& suite : suites)
            suite.samples.add(run_child("trivial", suite.tests, suite.threads, suite.repeats));
    }
    Samples serial;
    Samples parallel;
    for (int round = 0; round < kSleepRounds; ++round) {
        serial.add(run_child("sleep", kSleepTests, 1, 1));
        parallel.add(run_child("sleep", kSleepTests, 2, 1));
    }
    const double floor_wall = floor.run_wall_us();
    const double floor_cpu = floor.run_cpu_us();

    std::printf(
        "\nthread floor (create, run, join; 2 MiB stack; median of %d batches of %d): "
        "%.2f us wall, %.2f us CPU per thread\n",
        kRounds, kFloorIterations, floor_wall, floor_cpu);

    std::printf("\ntrivial tests, output to /dev/null, medians of %d rounds\n", kRounds);
    std::printf("%7s %6s %10s %10s %9s %7s %9s %7s %8s %8s\n", "threads", "tests", "process ms",
                "run ms", "wall/test", "x floor", "CPU/test", "x floor", "peak MiB", "run MiB");
    // The largest multiple of the floor among the large suites, serial and with 2 threads.
    double worst_multiple[2] = {0, 0};
    long peak_10000_kib = 0;
    double growth_per_test_bytes = 0;
    const Samples* empty = nullptr;
    for (const Suite& suite : suites) {
        const Samples& run = suite.samples;
        std::printf("%7d %6zu %10.2f %10.3f", suite.threads, suite.tests,
                    run.process_wall_us() / 1000.0, run.run_wall_us() / 1000.0);
        if (suite.tests == 0) {
            empty = &run;
            std::printf(" %9s %7s %9s %7s", "-", "-", "-", "-");
        } else {
            const auto tests = static_cast<double>(suite.tests);
            const double wall_per_test = (run.run_wall_us() - empty->run_wall_us()) / tests;
            const double cpu_per_test = (run.run_cpu_us() - empty->run_cpu_us()) / tests;
            std::printf(" %9.2f %7.2f %9.2f %7.2f", wall_per_test, wall_per_test / floor_wall,
                        cpu_per_test, cpu_per_test / floor_cpu);
            if (suite.tests >= 1'000) {
                double& worst = worst_multiple[suite.threads == 1 ? 0 : 1];
                worst = std::max(worst, wall_per_test / floor_wall);
            }
            if (suite.tests == 10'000) {
                peak_10000_kib = std::max(peak_10000_kib, run.peak_kib);
                growth_per_test_bytes =
                    std::max(growth_per_test_bytes,
                             static_cast<double>(run.run_added_kib() - empty->run_added_kib()) *
                                 1024.0 / tests);
            }
        }
        std::printf(" %8.2f %8.2f\n", mib(run.peak_kib), mib(run.run_added_kib()));
    }
    std::printf(
        "process ms: the whole child; run ms: one run of the suite in it; wall/test, CPU/test:\n"
        "(run - run of the empty suite) / tests, in us; peak MiB: the child's peak resident\n"
        "memory; run MiB: what running added to the peak reached once the table was built\n");

    const double ratio = parallel.run_wall_us() / serial.run_wall_us();
    std::printf(
        "\n%zu tests sleeping %lld ms each, medians of %d rounds: serial %.1f ms, "
        "2 threads %.1f ms, ratio %.3f\n",
        kSleepTests, static_cast<long long>(kSleepPerTest.count()), kSleepRounds,
        serial.run_wall_us() / 1000.0, parallel.run_wall_us() / 1000.0, ratio);

    std::printf(
        "\nmemory: running 10,000 tests adds %.0f bytes per test to the peak (against "
        "the empty suite);\nthe tally's record of a passed test is %zu bytes (plus its "
        "output), a descriptor %zu bytes\n",
        growth_per_test_bytes, sizeof(run_front_end::ReportedTest),
        sizeof(run_front_end::TestDescriptor));
    std::printf("load average at the end: %s\n", load_average().c_str());

    std::printf("\ntargets\n");
    std::printf("  wall time per test <= %.1f x floor (%.2f us), 1,000 and 10,000 tests:\n",
                kOverheadPerFloor, kOverheadPerFloor * floor_wall);
    std::printf("    serial: up to %.2f x floor: %s\n", worst_multiple[0],
                verdict(worst_multiple[0] <= kOverheadPerFloor));
    std::printf("    2 threads: up to %.2f x floor: %s\n", worst_multiple[1],
                verdict(worst_multiple[1] <= kOverheadPerFloor));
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
