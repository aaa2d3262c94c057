#pragma once

#include <chrono>

#include "run_front_end/test_descriptor.h"

namespace run_front_end {

using Duration = std::chrono::nanoseconds;

// From `warn` on a test's time is shown as a warning; from `critical` on it is critical.
struct TimeThreshold {
    Duration warn{};
    Duration critical{};
};

// One threshold per test kind group; `Unknown` tests have fixed limits.
struct TimeLimits {
    TimeThreshold unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    TimeThreshold integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    TimeThreshold doc{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};

    TimeThreshold threshold_for(TestKind kind) const;
};

}  // namespace run_front_end

namespace run_front_end {

class Environment;

// The limits for this run: each group's variable overrides its defaults. A variable with a
// malformed value stops the calling (main) thread with a failure report, and the variables
// after it are left unread.
TimeLimits read_time_limits(const Environment& env);

// Whether `exec_time` has reached the warn, or the critical, time of the descriptor's kind.
bool is_warn(const TimeLimits& limits, const TestDescriptor& descriptor, Duration exec_time);
bool is_critical(const TimeLimits& limits, const TestDescriptor& descriptor, Duration exec_time);

}  // namespace run_front_end
