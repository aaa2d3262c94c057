/*
 * Times benchmark code and turns the timings into figures and a one-line summary. Measuring first
 * doubles the batch size until a batch is long enough to time, then samples batches of that fixed
 * size and divides each down to nanoseconds per iteration. In Mode::Once the code runs for one
 * iteration and the stored figures stay untouched.
 */
#include "run_front_end/bencher.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "platform.h"

namespace run_front_end {
namespace {

constexpr std::uint64_t kSampleNanoseconds = 1'000'000;  // a batch takes at least this long
constexpr std::uint64_t kMaxBatch = std::uint64_t{1} << 40;
constexpr std::size_t kSamples = 50;
// Taken even when the budget is spent: at 1 s a batch, three samples use it up, yet five are
// taken.
constexpr std::size_t kMinSamples = 5;
constexpr std::uint64_t kSampleBudget = 3'000'000'000;  // nanoseconds for all samples

std::uint64_t time_batch(void* code, void (*batch)(void*, std::uint64_t),
                         std::uint64_t iterations) {
    const std::uint64_t start = platform::monotonic_nanoseconds();
    batch(code, iterations);
    return platform::monotonic_nanoseconds() - start;
}

// Works on a copy, so the caller's order survives the sort. The list must not be empty, or middle
// - 1 would wrap around.
double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

void Bencher::measure(void* code, Batch batch) {
    if (mode_ == Mode::Once) {
        batch(code, 1);
        return;
    }
    // At 3 ns an iteration, 262144 iterations take about 0.79 ms and 524288 about 1.57 ms, so
    // growth stops at 524288.
    std::uint64_t batch_size = 1;
    while (time_batch(code, batch, batch_size) < kSampleNanoseconds && batch_size < kMaxBatch)
        batch_size *= 2;

    std::vector<double> per_iteration;
    std::uint64_t spent = 0;
    while (per_iteration.size() < kSamples &&
           (per_iteration.size() < kMinSamples || spent < kSampleBudget)) {
        const std::uint64_t elapsed = time_batch(code, batch, batch_size);
        spent += elapsed;
        per_iteration.push_back(static_cast<double>(elapsed) / static_cast<double>(batch_size));
    }

    BenchmarkFigures figures;
    figures.median_ns = median_of(per_iteration);
    const auto [smallest, largest] =
        std::minmax_element(per_iteration.begin(), per_iteration.end());
    figures.deviation_ns = *largest - *smallest;
    figures.total_ns = std::accumulate(per_iteration.begin(), per_iteration.end(), 0.0);
    // 1024 bytes at a median of 1000 ns give 1.024e9 bytes per second, truncated to 976 MiB/s.
    if (bytes_per_iteration_ != 0 && figures.median_ns > 0) {
        const double bytes_per_second =
            static_cast<double>(bytes_per_iteration_) * 1e9 / figures.median_ns;
        figures.mib_per_second = static_cast<std::uint64_t>(bytes_per_second / (1024.0 * 1024.0));
    }
    figures_ = figures;
}

std::string benchmark_summary(const BenchmarkFigures& figures) {
    const auto whole = [](double nanoseconds) {
        return std::to_string(static_cast<std::uint64_t>(std::llround(nanoseconds)));
    };
    std::string summary = "median " + whole(figures.median_ns) + " ns per iteration, spread " +
                          whole(figures.deviation_ns) + " ns";
    // Zero means no byte count was set or the rate truncated to nothing.
    if (figures.mib_per_second != 0)
        summary += ", " + std::to_string(figures.mib_per_second) + " MiB/s";
    return summary;
}

}  // namespace run_front_end
