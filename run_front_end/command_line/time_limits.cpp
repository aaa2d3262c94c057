/*
 * Works out time thresholds per test kind from the environment and sorts a test's time against
 * them. read_time_limits takes the defaults of a fresh TimeLimits and lets each group's variable
 * replace its whole pair; classify_time then picks the pair by kind. Variables hold milliseconds,
 * while comparisons are made in nanoseconds.
 */
#include "time_limits.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "environment.h"
#include "environment_names.h"
#include "number_parsing.h"
#include "run_front_end/failure_stop.h"
#include "run_front_end/test_descriptor.h"

namespace run_front_end {

namespace {

// A number of milliseconds as a Duration; values beyond the Duration's range (about 292
// years) become its maximum, which keeps the order of warn and critical intact.
Duration from_milliseconds(std::uint64_t milliseconds) {
    constexpr std::uint64_t kNanosPerMilli = 1'000'000;
    constexpr auto kMaxNanos =
        static_cast<std::uint64_t>(std::numeric_limits<Duration::rep>::max());
    // Dividing the limit keeps the check itself from wrapping around. 9,223,372,036,854 ms is the
    // largest value converted; one more gives Duration::max().
    if (milliseconds > kMaxNanos / kNanosPerMilli)
        return Duration::max();
    return Duration(static_cast<Duration::rep>(milliseconds * kNanosPerMilli));
}

std::uint64_t read_milliseconds(std::string_view variable, std::string_view part) {
    const UnsignedParse number = parse_unsigned_decimal(part);
    if (!number.ok()) {
        raise_failure("Duration value in variable " + std::string(variable) +
                      " is expected to be a number, but got " + std::string(part));
    }
    return number.value;
}

// The threshold from `variable` in "WARN,CRITICAL" form (milliseconds), or `fallback` when
// the variable is absent.
TimeThreshold read_threshold(const Environment& env, std::string_view variable,
                             const TimeThreshold& fallback) {
    const std::optional<std::string> value = env.get(variable);
    if (!value)
        return fallback;

    const std::string_view text = *value;
    // Only the first comma splits: "50,100,200" leaves "100,200" as the critical part, and "50,
    // 100" leaves it with its space.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        raise_failure("Duration variable " + std::string(variable) +
                      " expected to have 2 numbers separated by comma, but got " + *value);
    }
    const std::uint64_t warn = read_milliseconds(variable, text.substr(0, comma));
    const std::uint64_t critical = read_milliseconds(variable, text.substr(comma + 1));
    // Compares the numbers as read, since two oversized values would look equal after conversion.
    // Equal values are allowed.
    if (warn > critical) {
        raise_failure("Test execution warn time should be less or equal to the critical time");
    }
    return {from_milliseconds(warn), from_milliseconds(critical)};
}

}  // namespace

TimeThreshold TimeLimits::threshold_for(TestKind kind) const {
    switch (kind) {
        case TestKind::Unit:
            return unit;
        case TestKind::Integration:
            return integration;
        case TestKind::Doc:
            return doc;
        case TestKind::Unknown:
            break;
    }
    // Reached for Unknown, whose limits no variable changes. Having no default label lets
    // compilers warn when a new kind is not handled.
    return {std::chrono::seconds(60), std::chrono::seconds(120)};
}

TimeLimits read_time_limits(const Environment& env) {
    const TimeLimits defaults;
    TimeLimits limits;
    limits.unit = read_threshold(env, env_names::kTimeUnit, defaults.unit);
    limits.integration = read_threshold(env, env_names::kTimeIntegration, defaults.integration);
    limits.doc = read_threshold(env, env_names::kTimeDoctest, defaults.doc);
    return limits;
}

TimeClass classify_time(const TimeLimits& limits, TestKind kind, Duration time) {
    const TimeThreshold threshold = limits.threshold_for(kind);
    // Critical is tested first because such a time is past `warn` as well. With the unit defaults,
    // 50 ms is a Warning and 100 ms Critical; with equal thresholds Warning does not occur.
    if (time >= threshold.critical)
        return TimeClass::Critical;
    if (time >= threshold.warn)
        return TimeClass::Warning;
    return TimeClass::Normal;
}

}  // namespace run_front_end
