#pragma once

// The seed of the run, for tests and drop-ins that draw random values: the shuffle seed when
// the run has one (--shuffle-seed, its environment variable, or the one --shuffle chose),
// nothing otherwise. A run that repeats the seed repeats the draws.

#include <cstdint>
#include <optional>

namespace run_front_end {

std::optional<std::uint64_t> run_seed();

namespace detail {
// Set by the run before its tests start.
void set_run_seed(std::optional<std::uint64_t> seed);
}  // namespace detail

}  // namespace run_front_end
