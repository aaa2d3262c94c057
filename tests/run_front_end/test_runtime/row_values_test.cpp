// Values to make rows of: numeric ranges and the product of lists.
#include "run_front_end/row_values.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace run_front_end {
namespace {

// The end is left out in both directions: range(1, 10, 4) gives 1, 5, 9 because 13 would pass 10,
// and range(5, -1, -2) stops at 1 because the next value, -1, is the end itself. A step that leads
// away gives an empty range, not an error.
TEST(RowValues, RangeRunsFromFirstByStepAndStopsBeforeTheEnd) {
    const struct {
        const char* what;
        std::vector<int> values;
        std::vector<int> expected;
    } cases[] = {
        {"one by one", range(0, 4), {0, 1, 2, 3}},
        {"a step that does not land on the end", range(1, 10, 4), {1, 5, 9}},
        {"a step that lands on the end", range(0, 9, 3), {0, 3, 6}},
        {"down by a step below zero", range(5, -1, -2), {5, 3, 1}},
        {"nothing when first is the end", range(3, 3), {}},
        {"nothing when the step leads away from the end", range(3, 0), {}},
        {"nothing when a step below zero leads away", range(0, 3, -1), {}},
        {"around zero", range(-2, 2), {-2, -1, 0, 1}},
        {"up to the largest value", range(INT_MAX - 2, INT_MAX), {INT_MAX - 2, INT_MAX - 1}},
        {"a step larger than half the values",
         range(INT_MIN, INT_MAX, INT_MAX),
         {INT_MIN, -1, INT_MAX - 1}},
    };
    // In the last row INT_MIN + INT_MAX is -1 and -1 + INT_MAX is INT_MAX - 1. One more step does
    // not fit an int, so the range has to end without reaching for that value in the element type.
    for (const auto& c : cases)
        EXPECT_EQ(c.values, c.expected) << c.what;
}

TEST(RowValues, RangeOfOtherTypesKeepsTheTypeOfFirst) {
    // The value after 254 would be 256, which wraps to 0 in eight bits and so looks as if it were
    // still before 255.
    EXPECT_EQ(range<std::uint8_t>(250, 255, 2), (std::vector<std::uint8_t>{250, 252, 254}));
    EXPECT_EQ(range(0u, 3u), (std::vector<unsigned>{0, 1, 2}));
    // Each value is first + i * step: tenths add up to 0.30000000000000004, not to 0.3.
    const std::vector<double> tenths = range(0.0, 0.35, 0.1);
    // The next line reads tenths[3], so a wrong size has to end the test here.
    ASSERT_EQ(tenths.size(), 4u);
    EXPECT_EQ(tenths[3], 3 * 0.1);
    EXPECT_EQ(range(1.0, 0.0, -0.5), (std::vector<double>{1.0, 0.5}));
}

TEST(RowValues, RangeWithAStepOfZeroThrows) {
    // A step of zero would never reach the end, for whole numbers and floating point alike.
    EXPECT_THROW(range(0, 10, 0), std::invalid_argument);
    EXPECT_THROW(range(0.0, 1.0, 0.0), std::invalid_argument);
}

TEST(RowValues, ProductHoldsEveryCombinationWithTheLastListFastest) {
    using Combination = std::tuple<int, std::string, char>;
    // The order is that of nested loops with the first list outermost: 2 * 2 * 2 = 8 rows.
    const std::vector<Combination> expected = {
        {1, "a", 'x'}, {1, "a", 'y'}, {1, "b", 'x'}, {1, "b", 'y'},
        {2, "a", 'x'}, {2, "a", 'y'}, {2, "b", 'x'}, {2, "b", 'y'},
    };
    EXPECT_EQ(
        product(std::vector{1, 2}, std::array<std::string, 2>{"a", "b"}, std::vector{'x', 'y'}),
        expected);
    EXPECT_EQ(product({1, 2}, {std::string("a"), std::string("b")}, {'x', 'y'}), expected);
    // A single list still gives tuples, of one element each.
    EXPECT_EQ(product(range(0, 3)), (std::vector<std::tuple<int>>{{0}, {1}, {2}}));
    // One empty list leaves nothing to combine: 2 * 0 rows.
    EXPECT_TRUE(product(std::vector{1, 2}, std::vector<char>{}).empty());
}

}  // namespace
}  // namespace run_front_end
