#pragma once

#include <chrono>

#include "run_front_end/test_descriptor.h"

namespace run_front_end {

using Duration = std::chrono::nanoseconds;

// From `warn` on a test's time is shown as a warning; from `critical` on it is critical.
struct TimeThreshold {
    Duration warn{};
    Duration critical{};

    bool operator==(const TimeThreshold&) const = default;
};

// One threshold per test kind group; `Unknown` tests have fixed limits.
struct TimeLimits {
    TimeThreshold unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    TimeThreshold integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    TimeThreshold doc{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};

    TimeThreshold threshold_for(TestKind kind) const;
    bool operator==(const TimeLimits&) const = default;
};

// How a test's time stands against the limits of its kind: from `warn` on it is a warning,
// from `critical` on it is critical.
enum class TimeClass { Normal, Warning, Critical };
TimeClass classify_time(const TimeLimits& limits, TestKind kind, Duration time);

class Environment;

// The limits for this run: each group's variable overrides its defaults. A variable with a
// malformed value stops the calling (main) thread with a failure report, and the variables
// after it are left unread.
TimeLimits read_time_limits(const Environment& env);

}  // namespace run_front_end
