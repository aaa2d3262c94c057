#pragma once

#include <chrono>
#include <string>

namespace run_front_end {

// `value` as the shortest digit string that reads back as the same double, in plain
// positional notation: no exponent, no trailing zeros, no decimal point for a whole value
// (0, 1.5, 0.0000012, 0.30000000000000004). Not-a-number and infinities, which no report
// produces, are written as 0.
std::string shortest_decimal(double value);

// A duration in seconds, in the form above: whole seconds plus nanoseconds / 10^9.
std::string seconds_decimal(std::chrono::nanoseconds duration);

}  // namespace run_front_end
