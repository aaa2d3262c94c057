#include "run_front_end/run_seed.h"

#include <atomic>

namespace run_front_end {
namespace {

// Written once before the tests start, read by their threads.
std::atomic<bool> g_has_seed{false};
std::atomic<std::uint64_t> g_seed{0};

}  // namespace

std::optional<std::uint64_t> run_seed() {
    if (!g_has_seed.load())
        return std::nullopt;
    return g_seed.load();
}

namespace detail {
void set_run_seed(std::optional<std::uint64_t> seed) {
    g_seed.store(seed.value_or(0));
    g_has_seed.store(seed.has_value());
}
}  // namespace detail

}  // namespace run_front_end
