#pragma once

// Values to make rows of, for TEST_ROWS:
//
//   run_front_end::range(first, end)          first, first + 1, ... up to end, not with it
//   run_front_end::range(first, end, step)    first, first + step, ... (a step below zero
//                                             counts down to end); std::invalid_argument for a
//                                             step of zero
//   run_front_end::product(list_a, list_b)    every combination of one value of each list, as
//                                             std::tuple: the last list varies fastest
//
// Both yield a std::vector, so that either stands as a marking's rows:
//
//   using Size = int;
//   TEST_ROWS(fills, Size, run_front_end::range(0, 64, 16)) { ... row ... }
//   using Case = std::tuple<int, std::string>;
//   TEST_ROWS(pads, Case, run_front_end::product(std::vector{1, 2}, std::vector<std::string>{"a"}))
//
// A list given to product is any range (a vector, an array, what range gives), or, when every
// list is one, a braced list: product({1, 2}, {'a', 'b'}).

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <ranges>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace run_front_end {

namespace detail {

template <typename T>
concept range_number = (std::integral<T> && !std::same_as<T, bool>) || std::floating_point<T>;

// How many values of first, first + step, ... come before `end`.
template <typename T>
std::size_t range_count(T first, T end, T step) {
    if (step > T(0) ? !(first < end) : !(end < first))
        return 0;
    if constexpr (std::integral<T>) {
        // In unsigned arithmetic the distance is right even where it exceeds T's range.
        using Unsigned = std::make_unsigned_t<T>;
        const Unsigned distance = step > T(0) ? Unsigned(Unsigned(end) - Unsigned(first))
                                              : Unsigned(Unsigned(first) - Unsigned(end));
        const Unsigned stride =
            step > T(0) ? Unsigned(step) : Unsigned(Unsigned(0) - Unsigned(step));
        return static_cast<std::size_t>(distance / stride + (distance % stride != 0 ? 1 : 0));
    } else {
        // Each value is first + i * step, not a sum of steps, so that no rounding piles up.
        std::size_t count = 0;
        while (step > T(0) ? first + static_cast<T>(count) * step < end
                           : end < first + static_cast<T>(count) * step)
            ++count;
        return count;
    }
}

// Adds to `combinations` every tuple that starts with the values `so_far` and goes on with one
// value of each list.
template <typename Tuple, typename Partial>
void add_combinations(std::vector<Tuple>& combinations, const Partial& so_far) {
    combinations.push_back(std::make_from_tuple<Tuple>(so_far));
}

template <typename Tuple, typename Partial, typename List, typename... Rest>
void add_combinations(std::vector<Tuple>& combinations, const Partial& so_far, const List& list,
                      const Rest&... rest) {
    for (const auto& value : list)
        add_combinations<Tuple>(combinations, std::tuple_cat(so_far, std::tie(value)), rest...);
}

}  // namespace detail

template <detail::range_number T>
std::vector<T> range(T first, std::type_identity_t<T> end, std::type_identity_t<T> step = T(1)) {
    if (step == T(0))
        throw std::invalid_argument("run_front_end::range: a step of 0 never reaches the end");
    const std::size_t count = detail::range_count(first, end, step);
    std::vector<T> values;
    values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if constexpr (std::integral<T>) {
            using Unsigned = std::make_unsigned_t<T>;
            values.push_back(static_cast<T>(Unsigned(first) + Unsigned(i) * Unsigned(step)));
        } else {
            values.push_back(first + static_cast<T>(i) * step);
        }
    }
    return values;
}

template <std::ranges::input_range... Lists>
requires(sizeof...(Lists) > 0)
    std::vector<std::tuple<std::ranges::range_value_t<Lists>...>> product(const Lists&... lists) {
    using Tuple = std::tuple<std::ranges::range_value_t<Lists>...>;
    std::vector<Tuple> combinations;
    detail::add_combinations<Tuple>(combinations, std::tuple<>(), lists...);
    return combinations;
}

template <typename... Values>
requires(sizeof...(Values) >
         0) std::vector<std::tuple<Values...>> product(std::initializer_list<Values>... lists) {
    std::vector<std::tuple<Values...>> combinations;
    detail::add_combinations<std::tuple<Values...>>(combinations, std::tuple<>(), lists...);
    return combinations;
}

}  // namespace run_front_end
