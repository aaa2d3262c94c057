/*
 * Pins the decimal text made from doubles by shortest_decimal and from nanosecond durations by
 * seconds_decimal. Both are expected in positional form, without an exponent and without trailing
 * zeros in the fraction. Doubles are also read back with strtod, so a lost digit shows even where
 * no text is listed.
 */
#include "decimal_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace run_front_end {
namespace {

TEST(ShortestDecimal, WritesTheShortestPositionalFormThatReadsBack) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {1.5, "1.5"},
        {0.0000012, "0.0000012"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.1, "0.1"},
        {120.0, "120"},
        {1e21, "1000000000000000000000"},
        {5e-324, nullptr},  // checked by reading back below
        {123456.789, "123456.789"},
        {0.001002, "0.001002"},
        {1234.5, "1234.5"},
        {-2.25, "-2.25"},
    };
    for (const auto& c : cases) {
        const std::string text = shortest_decimal(c.value);
        SCOPED_TRACE(text);
        if (c.expected != nullptr) {
            EXPECT_EQ(text, c.expected);
        }
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
        // The comparison is by value, so -0.0 passes although its text "0" reads back as positive
        // zero.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value);
    }
}

TEST(ShortestDecimal, NotANumberAndInfinitiesAreWrittenAsZero) {
    // These values have no decimal form that reads back equal, which keeps them out of the table
    // above.
    EXPECT_EQ(shortest_decimal(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(shortest_decimal(std::numeric_limits<double>::infinity()), "0");
    EXPECT_EQ(shortest_decimal(-std::numeric_limits<double>::infinity()), "0");
}

TEST(SecondsDecimal, WholeSecondsPlusNanoseconds) {
    using std::chrono::nanoseconds;
    using std::chrono::seconds;
    // The fraction counts nanoseconds in nine places, then drops trailing zeros: 1200 ns is
    // 0.000001200, written 0.0000012.
    const struct {
        std::chrono::nanoseconds duration;
        const char* expected;
    } cases[] = {
        {std::chrono::nanoseconds::zero(), "0"},
        {nanoseconds(1200), "0.0000012"},
        {nanoseconds(1), "0.000000001"},
        {std::chrono::milliseconds(1500), "1.5"},
        {seconds(60), "60"},
        {nanoseconds(515946), "0.000515946"},
        {seconds(3) + nanoseconds(100), "3.0000001"},
        {nanoseconds(123456789012), "123.456789012"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seconds_decimal(c.duration), c.expected) << c.duration.count() << " ns";
    }
}

}  // namespace
}  // namespace run_front_end
