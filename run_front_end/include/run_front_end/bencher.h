#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace run_front_end {

// What measuring a benchmark found, per iteration of the measured code.
struct BenchmarkFigures {
    double median_ns = 0;     // median of the samples' per-iteration times
    double deviation_ns = 0;  // the largest sample minus the smallest
    double total_ns = 0;      // sum of the samples' per-iteration times
    // Whole MiB per second at the median time; 0 without a byte count.
    std::uint64_t mib_per_second = 0;
};

// Keeps the compiler from discarding the computation of `value`.
template <typename T>
inline void keep_value(T&& value) {
    asm volatile("" : : "g"(&value) : "memory");
}

// The object a benchmark is handed. The benchmark prepares its data, then passes the code
// to measure to `iter`, once:
//
//   BENCH(copy_buffer) {
//       std::vector<char> from(65536), to(65536);
//       bencher.set_bytes_per_iteration(from.size());
//       bencher.iter([&] { std::memcpy(to.data(), from.data(), from.size()); });
//   }
//
// Run as a plain test (without --bench), `iter` calls the code once. Run as a benchmark, it
// calls it in batches: first batches of 1, 2, 4, ... iterations until one batch takes at
// least a millisecond (which also warms caches and branch predictors up), then 50 samples
// of that batch size, fewer when the samples take more than 3 seconds in all (at least 5).
// Each sample's time divided by its batch size is one per-iteration time.
class Bencher {
  public:
    enum class Mode { Once, Measure };

    explicit Bencher(Mode mode) : mode_(mode) {}

    // Measures `code`; whatever it returns is kept from being optimised away.
    template <typename Code>
    void iter(Code&& code) {
        measure(&code, [](void* erased, std::uint64_t iterations) {
            auto& run = *static_cast<std::remove_reference_t<Code>*>(erased);
            for (std::uint64_t i = 0; i < iterations; ++i) {
                if constexpr (std::is_void_v<decltype(run())>) {
                    run();
                } else {
                    keep_value(run());
                }
            }
        });
    }

    // The number of bytes one iteration processes, for the throughput.
    void set_bytes_per_iteration(std::uint64_t bytes) { bytes_per_iteration_ = bytes; }

    // The figures of the last `iter` in Measure mode; nothing before one.
    const std::optional<BenchmarkFigures>& figures() const { return figures_; }

  private:
    using Batch = void (*)(void* code, std::uint64_t iterations);
    void measure(void* code, Batch batch);

    Mode mode_;
    std::uint64_t bytes_per_iteration_ = 0;
    std::optional<BenchmarkFigures> figures_;
};

// The console's summary of a measurement, e.g. "median 1234 ns per iteration, spread 56 ns"
// with ", 95 MiB/s" after it when the throughput is known.
std::string benchmark_summary(const BenchmarkFigures& figures);

}  // namespace run_front_end
