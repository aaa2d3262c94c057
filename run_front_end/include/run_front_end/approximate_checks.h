#pragma once

// Approximate comparisons of numbers, each with a stopping CHECK form and an EXPECT form
// that goes on:
//
//   CHECK_NEAR(left, right, tolerance)    |left - right| <= tolerance
//   CHECK_APPROX(left, right)             |left - right| <= relative * max(|left|, |right|)
//   CHECK_APPROX(left, right, relative)   ... with the default relative tolerance: 100
//                                         times the epsilon of the less precise floating
//                                         type among the two (2.2e-14 for doubles,
//                                         1.2e-5 when a float is involved)
//
// Equal values always hold (so do two equal infinities); a NaN never does. A failure shows
// the bound, both values and their difference, rendered as the value rows render numbers:
//
//   assertion `|left - right| <= 0.001` failed
//     left: 0.30000000000000004
//    right: 0.3
//     diff: 5.551115123125783e-17

#include <algorithm>
#include <cmath>
#include <concepts>
#include <limits>
#include <string>
#include <type_traits>

#include "run_front_end/failure_stop.h"
#include "run_front_end/render_debug.h"
#include "run_front_end/source_location.h"

namespace run_front_end {

namespace detail {

template <typename T>
concept number = std::is_arithmetic_v<T> && !std::same_as<T, bool>;

// The type both values are compared in: their common floating type, double for integers.
template <typename Left, typename Right>
using approximate_value_t =
    std::conditional_t<std::is_floating_point_v<std::common_type_t<Left, Right>>,
                       std::common_type_t<Left, Right>, double>;

template <typename T>
constexpr long double epsilon_of() {
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<long double>(std::numeric_limits<T>::epsilon());
    else
        return static_cast<long double>(std::numeric_limits<double>::epsilon());
}

template <typename Left, typename Right>
constexpr long double kDefaultRelativeTolerance = 100 *
                                                  std::max(epsilon_of<Left>(), epsilon_of<Right>());

// "assertion `|left - right| <= {bound}` failed\n  left: ..\n right: ..\n  diff: ..".
std::string approximate_failure_message(const std::string& bound, const std::string& left,
                                        const std::string& right, const std::string& difference);

template <typename Value>
bool within(Value left, Value right, Value bound) {
    if (left == right)
        return true;
    // An infinity is near nothing but itself, whatever the bound.
    return std::isfinite(left) && std::isfinite(right) && std::abs(left - right) <= bound;
}

}  // namespace detail

template <AfterFailure Then = AfterFailure::Stop, detail::number Left, detail::number Right,
          detail::number Tolerance>
void check_near(const Left& left, const Right& right, const Tolerance& tolerance,
                SourcePlace where = SourcePlace::current()) {
    using Value = detail::approximate_value_t<Left, Right>;
    const auto l = static_cast<Value>(left);
    const auto r = static_cast<Value>(right);
    if (!detail::within(l, r, static_cast<Value>(tolerance))) {
        fail_check(
            Then,
            detail::approximate_failure_message(render_debug(tolerance), render_debug(left),
                                                render_debug(right), render_debug(std::abs(l - r))),
            where);
    }
}

template <AfterFailure Then = AfterFailure::Stop, detail::number Left, detail::number Right,
          detail::number Relative = long double>
void check_approx(const Left& left, const Right& right,
                  const Relative& relative = detail::kDefaultRelativeTolerance<Left, Right>,
                  SourcePlace where = SourcePlace::current()) {
    using Value = detail::approximate_value_t<Left, Right>;
    const auto l = static_cast<Value>(left);
    const auto r = static_cast<Value>(right);
    const auto factor = static_cast<Value>(relative);
    if (!detail::within(l, r, factor * std::max(std::abs(l), std::abs(r)))) {
        fail_check(Then,
                   detail::approximate_failure_message(
                       render_debug(factor) + " * max(|left|, |right|)", render_debug(left),
                       render_debug(right), render_debug(std::abs(l - r))),
                   where);
    }
}

}  // namespace run_front_end

#define RFE_CHECK_NEAR(left, right, tolerance) \
    ::run_front_end::check_near<::run_front_end::AfterFailure::Stop>(left, right, tolerance)
#define RFE_EXPECT_NEAR(left, right, tolerance) \
    ::run_front_end::check_near<::run_front_end::AfterFailure::GoOn>(left, right, tolerance)
#define RFE_CHECK_APPROX(...) \
    ::run_front_end::check_approx<::run_front_end::AfterFailure::Stop>(__VA_ARGS__)
#define RFE_EXPECT_APPROX(...) \
    ::run_front_end::check_approx<::run_front_end::AfterFailure::GoOn>(__VA_ARGS__)

#ifndef RFE_NO_SHORT_MACROS
#define CHECK_NEAR(left, right, tolerance) RFE_CHECK_NEAR(left, right, tolerance)
#define EXPECT_NEAR(left, right, tolerance) RFE_EXPECT_NEAR(left, right, tolerance)
#define CHECK_APPROX(...) RFE_CHECK_APPROX(__VA_ARGS__)
#define EXPECT_APPROX(...) RFE_EXPECT_APPROX(__VA_ARGS__)
#endif
