/*
 * Checks how warn and critical time limits are parsed from three environment variables, picked by
 * test kind and applied to a measured time. Values go in through a FixedEnvironment handed to
 * read_time_limits; the resulting TimeLimits is compared group by group or, when parsing stops,
 * the message is taken from the thrown FailureStop. Wrapping the values in a RecordingEnvironment
 * also shows which variables were asked for before a stop. Threshold choice and classification are
 * tested on TimeLimits filled by hand, so those tests do not depend on parsing.
 */
#include "time_limits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "environment.h"
#include "environment_names.h"
#include "run_front_end/failure_stop.h"
#include "run_front_end/test_descriptor.h"

namespace run_front_end {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Remembers which variables were asked for, in order.
class RecordingEnvironment final : public Environment {
  public:
    explicit RecordingEnvironment(FixedEnvironment values) : values_(std::move(values)) {}
    std::optional<std::string> get(std::string_view name) const override {
        // Noted before the lookup, so a variable that is not set still counts as read.
        reads_.emplace_back(name);
        return values_.get(name);
    }
    const std::vector<std::string>& reads() const { return reads_; }

  private:
    FixedEnvironment values_;
    // Mutable because get is const in the Environment interface, yet has to note the call.
    mutable std::vector<std::string> reads_;
};

void ExpectThreshold(const TimeThreshold& actual, Duration warn, Duration critical) {
    EXPECT_EQ(actual.warn, warn);
    EXPECT_EQ(actual.critical, critical);
}

// The failure message with which read_time_limits stops, or nothing when it returns.
std::optional<std::string> FailureOf(const Environment& env) {
    // Only FailureStop is caught; an exception of another type passes through to the test
    // framework.
    try {
        static_cast<void>(read_time_limits(env));
    } catch (const FailureStop& stop) {
        return stop.message;
    }
    return std::nullopt;
}

TEST(TimeLimits, ThresholdForPicksTheGroupOfTheKindAndFixesUnknown) {
    TimeLimits limits;
    // Six different values, so a swap of groups or of warn and critical shows up.
    limits.unit = {milliseconds(1), milliseconds(2)};
    limits.integration = {milliseconds(3), milliseconds(4)};
    limits.doc = {milliseconds(5), milliseconds(6)};

    ExpectThreshold(limits.threshold_for(TestKind::Unit), milliseconds(1), milliseconds(2));
    ExpectThreshold(limits.threshold_for(TestKind::Integration), milliseconds(3), milliseconds(4));
    ExpectThreshold(limits.threshold_for(TestKind::Doc), milliseconds(5), milliseconds(6));
    // Unknown has no group to set: 60 s and 120 s come back although the three groups were changed
    // above.
    ExpectThreshold(limits.threshold_for(TestKind::Unknown), seconds(60), seconds(120));
}

TEST(TimeLimits, WithoutVariablesEveryGroupKeepsItsDefault) {
    // An absent variable is not an error, unlike one set to an empty string, which the malformed
    // cases below expect to stop.
    const TimeLimits limits = read_time_limits(FixedEnvironment{});
    ExpectThreshold(limits.unit, milliseconds(50), milliseconds(100));
    ExpectThreshold(limits.integration, milliseconds(500), milliseconds(1000));
    ExpectThreshold(limits.doc, milliseconds(500), milliseconds(1000));
}

TEST(TimeLimits, EachVariableSetsOnlyItsOwnGroup) {
    struct Case {
        std::string value;
        Duration warn;
        Duration critical;
    };
    // Pairs that must be accepted. A leading plus sign, equal limits and zero are fine, and
    // leading zeros do not mean octal: 0010,020 gives 10 and 20 ms, not 8 and 16. The two halves
    // saturate separately, so 1,18446744073709551615 keeps a warn time of 1 ms.
    const Case cases[] = {
        {"500,2000", milliseconds(500), milliseconds(2000)},
        {"+500,+2000", milliseconds(500), milliseconds(2000)},
        {"0,0", milliseconds(0), milliseconds(0)},
        {"7,7", milliseconds(7), milliseconds(7)},
        {"0010,020", milliseconds(10), milliseconds(20)},
        // Beyond the range of a Duration the value saturates.
        {"18446744073709551615,18446744073709551615", Duration::max(), Duration::max()},
        {"1,18446744073709551615", milliseconds(1), Duration::max()},
    };
    // Supplies the expected values for the two groups whose variables are absent in a given block.
    const TimeLimits defaults;
    // Each value goes through the three variables in turn with only one of them set, so a parser
    // that wrote to the wrong group would fail on the changed group and on an untouched one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        {
            const TimeLimits limits =
                read_time_limits(FixedEnvironment{{env_names::kTimeUnit, c.value}});
            ExpectThreshold(limits.unit, c.warn, c.critical);
            ExpectThreshold(limits.integration, defaults.integration.warn,
                            defaults.integration.critical);
            ExpectThreshold(limits.doc, defaults.doc.warn, defaults.doc.critical);
        }
        {
            const TimeLimits limits =
                read_time_limits(FixedEnvironment{{env_names::kTimeIntegration, c.value}});
            ExpectThreshold(limits.unit, defaults.unit.warn, defaults.unit.critical);
            ExpectThreshold(limits.integration, c.warn, c.critical);
            ExpectThreshold(limits.doc, defaults.doc.warn, defaults.doc.critical);
        }
        {
            const TimeLimits limits =
                read_time_limits(FixedEnvironment{{env_names::kTimeDoctest, c.value}});
            ExpectThreshold(limits.unit, defaults.unit.warn, defaults.unit.critical);
            ExpectThreshold(limits.integration, defaults.integration.warn,
                            defaults.integration.critical);
            ExpectThreshold(limits.doc, c.warn, c.critical);
        }
    }
}

TEST(TimeLimits, MalformedValuesStopWithTheirMessage) {
    struct Case {
        std::string value;
        // Empty selects the message about the order of the limits, which names no variable.
        std::string message_tail;  // after the variable's name
    };
    const std::string not_a_number = "NOT_A_NUMBER";
    // The value is split at its first comma only, so 500,2000,3000 leaves 2000,3000 as the second
    // part, which is no number. Parts are not trimmed, hence the double space before 500 in one
    // expected text. With two bad parts the first is reported, as abc is for abc,xyz.
    // 18446744073709551616 is one more than an unsigned 64-bit integer holds and is refused,
    // whereas the number just below it is accepted and saturates.
    const Case cases[] = {
        {"500", " expected to have 2 numbers separated by comma, but got 500"},
        {"", " expected to have 2 numbers separated by comma, but got "},
        {"500;2000", " expected to have 2 numbers separated by comma, but got 500;2000"},
        {"500,2000,3000", " is expected to be a number, but got 2000,3000"},
        {"500,", " is expected to be a number, but got "},
        {",500", " is expected to be a number, but got "},
        {",", " is expected to be a number, but got "},
        {" 500,2000", " is expected to be a number, but got  500"},
        {"500, 2000", " is expected to be a number, but got  2000"},
        {"-1,5", " is expected to be a number, but got -1"},
        {"+,5", " is expected to be a number, but got +"},
        {"abc,xyz", " is expected to be a number, but got abc"},
        {"18446744073709551616,1", " is expected to be a number, but got 18446744073709551616"},
        {"2000,500", ""},
        {"1,0", ""},
    };
    const char* const variables[] = {env_names::kTimeUnit, env_names::kTimeIntegration,
                                     env_names::kTimeDoctest};
    for (const char* variable : variables) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(variable) + "=" + c.value);
            std::string expected;
            // The tail selects the opening words. Tails about a bad number start with " is
            // expected", so they do not match the " expected" prefix and fall to the last branch.
            if (c.message_tail.empty()) {
                expected = "Test execution warn time should be less or equal to the critical time";
            } else if (c.message_tail.starts_with(" expected")) {
                expected = "Duration variable " + std::string(variable) + c.message_tail;
            } else {
                expected = "Duration value in variable " + std::string(variable) + c.message_tail;
            }
            // FailureOf gives an empty optional when nothing was thrown, and that equals no
            // string, so a value wrongly accepted fails here too.
            EXPECT_EQ(FailureOf(FixedEnvironment{{variable, c.value}}), expected);
        }
    }
}

TEST(TimeLimits, VariablesAreReadInOrderAndAFailureLeavesTheRestUnread) {
    {
        RecordingEnvironment env(FixedEnvironment{});
        static_cast<void>(read_time_limits(env));
        // The outer parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        EXPECT_EQ(env.reads(),
                  (std::vector<std::string>{env_names::kTimeUnit, env_names::kTimeIntegration,
                                            env_names::kTimeDoctest}));
    }
    {
        // The unit variable is checked first even though the others are bad too.
        RecordingEnvironment env(FixedEnvironment{{env_names::kTimeUnit, "9,1"},
                                                  {env_names::kTimeIntegration, "x"},
                                                  {env_names::kTimeDoctest, "x"}});
        // 9,1 holds two good numbers in the wrong order, so the limits must be compared before the
        // next variable is read, not after all three are parsed.
        EXPECT_EQ(FailureOf(env),
                  "Test execution warn time should be less or equal to the critical time");
        EXPECT_EQ(env.reads(), std::vector<std::string>{env_names::kTimeUnit});
    }
    {
        // The unset unit variable keeps its default and reading goes on; x in the second variable
        // stops it, so the wrong order 2,1 in the third never surfaces.
        RecordingEnvironment env(FixedEnvironment{{env_names::kTimeIntegration, "x,1"},
                                                  {env_names::kTimeDoctest, "2,1"}});
        EXPECT_EQ(FailureOf(env), "Duration value in variable " +
                                      std::string(env_names::kTimeIntegration) +
                                      " is expected to be a number, but got x");
        EXPECT_EQ(env.reads(),
                  (std::vector<std::string>{env_names::kTimeUnit, env_names::kTimeIntegration}));
    }
}

TEST(TimeLimits, TimesAreClassedWarningAndCriticalFromTheirLimitsOn) {
    TimeLimits limits;
    limits.integration = {milliseconds(500), milliseconds(2000)};
    // Equal limits leave no room for a warning, and zero limits make even a time of 0 ns critical.
    limits.unit = {milliseconds(7), milliseconds(7)};
    limits.doc = {milliseconds(0), milliseconds(0)};
    struct Case {
        TestKind kind;
        Duration time;
        TimeClass expected;
    };
    // Both limits are inclusive. With 500 and 2000 ms, one nanosecond short of 500 ms is Normal,
    // exactly 500 ms is Warning and exactly 2000 ms is Critical. With 7 and 7 ms the class goes
    // from Normal straight to Critical, so the critical limit has to win when both are reached.
    // Unknown uses its fixed 60 s and 120 s whatever the other groups hold.
    const Case cases[] = {
        {TestKind::Integration, nanoseconds(0), TimeClass::Normal},
        {TestKind::Integration, milliseconds(500) - nanoseconds(1), TimeClass::Normal},
        {TestKind::Integration, milliseconds(500), TimeClass::Warning},
        {TestKind::Integration, milliseconds(700), TimeClass::Warning},
        {TestKind::Integration, milliseconds(2000) - nanoseconds(1), TimeClass::Warning},
        {TestKind::Integration, milliseconds(2000), TimeClass::Critical},
        {TestKind::Integration, seconds(3600), TimeClass::Critical},
        {TestKind::Unit, milliseconds(7) - nanoseconds(1), TimeClass::Normal},
        {TestKind::Unit, milliseconds(7), TimeClass::Critical},
        {TestKind::Doc, nanoseconds(0), TimeClass::Critical},
        {TestKind::Doc, milliseconds(1), TimeClass::Critical},
        {TestKind::Unknown, seconds(59), TimeClass::Normal},
        {TestKind::Unknown, seconds(60), TimeClass::Warning},
        {TestKind::Unknown, seconds(120) - nanoseconds(1), TimeClass::Warning},
        {TestKind::Unknown, seconds(120), TimeClass::Critical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "kind " << static_cast<int>(c.kind) << ", " << c.time.count() << " ns");
        EXPECT_EQ(classify_time(limits, c.kind, c.time), c.expected);
    }
}

}  // namespace
}  // namespace run_front_end
