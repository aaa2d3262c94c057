#pragma once

// The checks that scenario code uses. A failed check writes the failure report and stops
// the test's thread; the location is the check's own place in the source.

#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "run_front_end/failure_stop.h"
#include "run_front_end/render_debug.h"

namespace run_front_end {

inline void check_that(bool condition, std::string_view failure_message,
                       std::source_location where = std::source_location::current()) {
    if (!condition)
        raise_failure(std::string(failure_message), where);
}

// The message of an equality check whose values differ.
std::string equality_failure_message(std::string_view op, const std::string& left,
                                     const std::string& right);

template <typename Left, typename Right>
void check_equal(const Left& left, const Right& right,
                 std::source_location where = std::source_location::current()) {
    if (!(left == right)) {
        raise_failure(equality_failure_message("==", render_debug(left), render_debug(right)),
                      where);
    }
}

// A required lookup: the found value, or a failure with `message` alone.
template <typename T>
const T& must_exist(const T* found, std::string_view message,
                    std::source_location where = std::source_location::current()) {
    if (found == nullptr)
        raise_failure(std::string(message), where);
    return *found;
}

}  // namespace run_front_end

// A plain check: "assertion failed: " and the condition as written.
#define RFE_CHECK(condition) \
    ::run_front_end::check_that(static_cast<bool>(condition), "assertion failed: " #condition)

// An equality check: the actual value on the left, the expected value on the right.
#define RFE_CHECK_EQ(actual, ...) ::run_front_end::check_equal((actual), (__VA_ARGS__))

// The short forms, unless a suite switched them off (see test_registration.h).
#ifndef RFE_NO_SHORT_MACROS
// Spelled out, not forwarded, so that the condition is quoted exactly as written.
#define CHECK(condition) \
    ::run_front_end::check_that(static_cast<bool>(condition), "assertion failed: " #condition)
#define CHECK_EQ(actual, ...) ::run_front_end::check_equal((actual), (__VA_ARGS__))
#endif
