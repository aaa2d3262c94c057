#include "decimal_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace run_front_end {

std::string shortest_decimal(double value) {
    if (!std::isfinite(value))
        return "0";
    if (value == 0.0)
        return "0";  // also for -0.0
    // The fixed form without a precision is the shortest one that round-trips; the largest
    // double needs 309 digits before the point, the smallest 1074 after it.
    std::array<char, 1100> digits{};
    const std::to_chars_result result = std::to_chars(digits.data(), digits.data() + digits.size(),
                                                      value, std::chars_format::fixed);
    return std::string(digits.data(), result.ptr);
}

std::string seconds_decimal(std::chrono::nanoseconds duration) {
    const auto count = duration.count();
    const double seconds = static_cast<double>(count / 1'000'000'000) +
                           static_cast<double>(count % 1'000'000'000) / 1e9;
    return shortest_decimal(seconds);
}

}  // namespace run_front_end
