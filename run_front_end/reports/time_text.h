#pragma once

#include <string>

#include "time_limits.h"

namespace run_front_end {

// A test's time with three decimals, e.g. "0.123s".
std::string test_time_text(Duration time);
// The run's time with two decimals, e.g. "0.01s".
std::string run_time_text(Duration time);

}  // namespace run_front_end
