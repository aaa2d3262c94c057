// The Windows build's per-test cost, against its own floor, in one process.
//
//   run_front_end_bench_windows.exe > NUL
//
// (under Wine: `wine run_front_end_bench_windows.exe > /dev/null`; bench/run.sh does that).
// The front end reads the program's command line itself, so the thread count reaches each
// run through TESTRUN_THREADS, and this program takes its settings from the environment:
// BENCH_NATIVE_FLOOR_US, the native Linux floor's cost per test in microseconds;
// BENCH_PAIRS, the number of pairs (default 15; under Wine each pair takes minutes); and
// BENCH_TESTS, the number of tests a run has (default 10,000; fewer for a quick look).
// For 1 and 2 threads it alternates, BENCH_PAIRS times each (A B A B ...): A, a run of tests
// that return at once through run_static_suite, exactly as a suite's entry point runs them;
// B, the floor: bare threads made with CreateThread and the workers' 2 MiB stack reservation,
// as many at a time, each waited for and followed by one line written to standard output.
// It prints the median of the pairs' ratios A / B and their spread on standard error, and
// the floor's cost per test. Under Wine it says so: every thread start, wait and write then
// passes through Wine's server, which Windows does not have. Given the native Linux floor
// per test (bench/run.sh takes it from the Linux benchmark), it prints what Wine adds to it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "run_front_end/suite_entry.h"
#include "run_front_end/test_registration.h"
#include "windows_api.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kDefaultTests = 10'000;
constexpr int kDefaultPairs = 15;
constexpr SIZE_T kStackSize = 2 * 1024 * 1024;
constexpr double kTarget = 1.2;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double elapsed_us(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void trivial_body() {}

// The suite: run_static_suite over `count` generated tests, as the Linux benchmark's child.
class TrivialSuite {
  public:
    explicit TrivialSuite(std::size_t count) {
        run_front_end::TestRunner runner;
        runner.test = &run_front_end::run_body<trivial_body>;
        for (std::size_t index = 0; index < count; ++index) {
            char name[32];
            std::snprintf(name, sizeof name, "bench_test_%06zu", index);
            names_.emplace_back(name);
            tests_.push_back(run_front_end::registered_test(
                names_.back(), run_front_end::plain_test(), runner, run_front_end::TestKind::Unit,
                "bench/windows_bench.cpp", 1, 1));
        }
    }

    double run_us(int threads, char** argv) const {
        SetEnvironmentVariableA("TESTRUN_THREADS", std::to_string(threads).c_str());
        const Clock::time_point start = Clock::now();
        // A failed run ends the process with status 101; a passed one returns here.
        run_front_end::run_static_suite(1, argv,
                                        run_front_end::TestTable::built_at_run_time(tests_));
        return elapsed_us(start);
    }

  private:
    std::deque<std::string> names_;  // fixed addresses for the life of the process
    std::vector<run_front_end::TestDescriptor> tests_;
};

DWORD WINAPI empty_thread(LPVOID) {
    return 0;
}

// The floor: bare threads, `threads` at a time, the oldest waited for first, one line each.
double floor_us(std::size_t tests, int threads) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    std::deque<HANDLE> running;
    std::size_t started = 0;
    std::size_t ended = 0;
    const Clock::time_point start = Clock::now();
    while (ended < tests) {
        while (running.size() < static_cast<std::size_t>(threads) && started < tests) {
            const HANDLE thread = CreateThread(nullptr, kStackSize, &empty_thread, nullptr,
                                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
            if (thread == nullptr) {
                std::fprintf(stderr, "CreateThread failed: %lu\n", GetLastError());
                std::exit(1);
            }
            running.push_back(thread);
            ++started;
        }
        WaitForSingleObject(running.front(), INFINITE);
        CloseHandle(running.front());
        running.pop_front();
        char line[64];
        const int length =
            std::snprintf(line, sizeof line, "test bench_test_%06zu ... ok\n", ended++);
        DWORD written = 0;
        WriteFile(output, line, static_cast<DWORD>(length), &written, nullptr);
    }
    return elapsed_us(start);
}

// The Wine version, when the program runs under Wine.
std::optional<std::string> wine_version() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr)
        return std::nullopt;
    using VersionFunction = const char*(__cdecl*)();
    // Through the generic function type, which any function pointer converts from.
    const auto get_version = reinterpret_cast<VersionFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_version")));
    if (get_version == nullptr)
        return std::nullopt;
    return std::string(get_version());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s > NUL (settings come from the environment)\n", argv[0]);
        return 2;
    }
    // The front end reads these; a benchmark run must not depend on the caller's settings.
    for (const char* name : {"TESTRUN_UNSTABLE", "TESTRUN_NOCAPTURE", "TESTRUN_SHUFFLE",
                             "TESTRUN_SHUFFLE_SEED", "TESTRUN_MIN_STACK", "TESTRUN_BACKTRACE"})
        SetEnvironmentVariableA(name, nullptr);
    std::optional<double> native_floor_us;
    if (const char* native = std::getenv("BENCH_NATIVE_FLOOR_US"))
        native_floor_us = std::strtod(native, nullptr);
    int pairs = kDefaultPairs;
    if (const char* wanted = std::getenv("BENCH_PAIRS"))
        pairs = std::max(1, std::atoi(wanted));
    std::size_t tests = kDefaultTests;
    if (const char* wanted = std::getenv("BENCH_TESTS"))
        tests = static_cast<std::size_t>(std::max(1, std::atoi(wanted)));
    const std::optional<std::string> wine = wine_version();
    std::fprintf(stderr, "Windows build: %s\n",
                 wine ? ("under Wine " + *wine + ", not on Windows itself").c_str() : "on Windows");
    std::fprintf(stderr, "run against floor, in one process, in alternating pairs (A B A B ...)\n");
    const TrivialSuite suite(tests);
    for (const int threads : {1, 2}) {
        std::vector<double> runs, floors, ratios;
        for (int pair = 0; pair < pairs; ++pair) {
            runs.push_back(suite.run_us(threads, argv));
            floors.push_back(floor_us(tests, threads));
            ratios.push_back(runs.back() / floors.back());
        }
        const double ratio = median(ratios);
        std::fprintf(stderr,
                     "%zu trivial tests, --test-threads %d, against bare threads %d at a time\n"
                     "    run %.1f ms, floor %.1f ms (medians); ratio %.3f, spread %.3f-%.3f over "
                     "%d pairs; target <= %.2f: %s\n",
                     tests, threads, threads, median(runs) / 1000.0, median(floors) / 1000.0, ratio,
                     *std::min_element(ratios.begin(), ratios.end()),
                     *std::max_element(ratios.begin(), ratios.end()), pairs, kTarget,
                     ratio <= kTarget ? "met" : "MISSED");
        const double floor_per_test = median(floors) / static_cast<double>(tests);
        std::fprintf(stderr, "    the floor costs %.1f us a test", floor_per_test);
        if (wine && native_floor_us && threads == 1) {
            std::fprintf(stderr, "; natively on Linux %.1f us: Wine adds %.1f us a test",
                         *native_floor_us, floor_per_test - *native_floor_us);
        }
        std::fprintf(stderr, "\n");
    }
    return 0;
}
