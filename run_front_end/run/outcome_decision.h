#pragma once

#include <optional>
#include <string>

#include "run_records.h"
#include "time_limits.h"

namespace run_front_end {

// How a test's runner ended when it did not succeed.
struct TestFailure {
    // The failure's message, or nothing when what the failure carried is not text.
    std::optional<std::string> message;
    // Names the type of what the failure carried, when it is not text.
    std::string carried_type;
};

// The outcome of a finished test from its expectation, its failure (nothing = it passed)
// and, under `ensure_time`, its time.
TestOutcome decide_outcome(const TestDescriptor& test, const std::optional<TestFailure>& failure,
                           const std::optional<TimeLimits>& time_limits, bool ensure_time,
                           const std::optional<Duration>& exec_time);

}  // namespace run_front_end
