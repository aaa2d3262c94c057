#include "run_front_end/bencher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace run_front_end {
namespace {

TEST(Bencher, OnceModeCallsTheCodeOnceAndMeasuresNothing) {
    Bencher bencher(Bencher::Mode::Once);
    int calls = 0;
    bencher.iter([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(bencher.figures().has_value());
}

TEST(Bencher, MeasureModeGivesPerIterationFigures) {
    Bencher bencher(Bencher::Mode::Measure);
    std::uint64_t calls = 0;
    bencher.set_bytes_per_iteration(1024 * 1024);
    // Waits by spinning: a sleep this short may not sleep at all on some systems.
    bencher.iter([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (std::chrono::steady_clock::now() < until) {
        }
        return ++calls;
    });
    ASSERT_TRUE(bencher.figures().has_value());
    const BenchmarkFigures& figures = *bencher.figures();
    // Every iteration takes at least 200 µs; warm-up plus at least five samples ran.
    EXPECT_GE(figures.median_ns, 200'000.0);
    EXPECT_GE(figures.deviation_ns, 0.0);
    EXPECT_GE(figures.total_ns, 5 * 200'000.0);
    EXPECT_GE(calls, 6u);
    // 1 MiB per iteration in at least 200 µs: at most 5000 MiB/s, and never 0 here.
    EXPECT_LE(figures.mib_per_second, 5000u);
    EXPECT_GE(figures.mib_per_second, 1u);
}

TEST(Bencher, SummaryShowsWholeNanosecondsAndThroughputWhenKnown) {
    EXPECT_EQ(benchmark_summary(BenchmarkFigures{1234.4, 55.6, 0, 0}),
              "median 1234 ns per iteration, spread 56 ns");
    EXPECT_EQ(benchmark_summary(BenchmarkFigures{0.4, 0, 0, 95}),
              "median 0 ns per iteration, spread 0 ns, 95 MiB/s");
}

}  // namespace
}  // namespace run_front_end
