#pragma once

// Selection: which tests of the table a run or a listing takes (filters, skips, ignored
// tests, shards) and in what order (the reproducible shuffle).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <ranges>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "run_front_end/test_descriptor.h"
#include "run_options.h"

namespace run_front_end {

// The descriptors of `table` that the options select, in table order. Filters keep a test
// when any of them matches its name, skips then remove it when any of them matches (a match
// is a substring, or the whole name with `exact`), `exclude_should_panic` removes tests that
// expect a failure, and `ignored_tests` decides about ignored tests. The copies are the
// table's descriptors with at most their `ignore` flag cleared.
std::vector<TestDescriptor> select_tests(const RunOptions& options,
                                         std::span<const TestDescriptor> table);

// What a run does with its selection.
struct RunSelection {
    // The tests, in selection order: every selected descriptor that is not run as a
    // benchmark. Without `run_benchmarks` this includes the benchmarks, each of which the run
    // executes once as a plain test (its runner still holds the benchmark function).
    std::vector<TestDescriptor> tests;
    // The benchmarks, in selection order; empty unless `run_benchmarks` is set.
    std::vector<TestDescriptor> benchmarks;
    // The table's size minus the number of selected descriptors.
    std::size_t filtered_out = 0;

    // The count the run announces: tests and benchmarks together.
    std::size_t selected_count() const { return tests.size() + benchmarks.size(); }
};

// Selects the tests of a run (and of those only its shard, when it is one of several) and
// splits them into tests and benchmarks.
RunSelection select_for_run(const RunOptions& options, std::span<const TestDescriptor> table);

// The system clock in nanoseconds since 1970, or nothing when it reads earlier.
using SystemClock = std::optional<std::uint64_t> (*)();

// The shuffle seed of a run: `shuffle_seed` when given; else, with `shuffle`, the system
// clock's nanoseconds since 1970 (a clock before 1970 raises a failure on the calling thread);
// else nothing.
std::optional<std::uint64_t> choose_shuffle_seed(const RunOptions& options);
std::optional<std::uint64_t> choose_shuffle_seed(const RunOptions& options, SystemClock clock);

// The swaps of a shuffle of `names` (in their current order) by `seed`: for every position i,
// in ascending order, the position that the entry at i changes places with (i itself when
// nothing moves).
std::vector<std::size_t> shuffle_swap_positions(std::uint64_t seed,
                                                std::span<const std::string_view> names);

// Reorders `tests` in place by `seed`. `name_of` gives an entry's test name; the order
// depends only on the seed and the names in their current order.
template <std::ranges::random_access_range Tests, typename NameOf>
requires std::same_as<
    std::remove_cvref_t<std::invoke_result_t<NameOf&, std::ranges::range_reference_t<Tests>>>,
    std::string_view>
void shuffle_order(std::uint64_t seed, Tests& tests, NameOf name_of) {
    std::vector<std::string_view> names;
    for (auto&& test : tests)
        names.push_back(std::invoke(name_of, test));
    const std::vector<std::size_t> swaps = shuffle_swap_positions(seed, names);

    using Difference = std::ranges::range_difference_t<Tests>;
    const auto first = std::ranges::begin(tests);
    for (std::size_t i = 0; i < swaps.size(); ++i) {
        if (swaps[i] == i)
            continue;
        std::ranges::iter_swap(first + static_cast<Difference>(i),
                               first + static_cast<Difference>(swaps[i]));
    }
}

void shuffle_order(std::uint64_t seed, std::vector<TestDescriptor>& tests);

}  // namespace run_front_end
