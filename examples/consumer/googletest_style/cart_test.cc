// The cart's tests as a GoogleTest suite keeps them: nothing in this file knows which harness
// runs it. CMakeLists.txt beside it links run_front_end::googletest_main instead of
// GTest::gtest_main.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "../cart.h"

TEST(CartTest, StartsEmpty) {
    Cart cart;
    EXPECT_EQ(cart.line_count(), 0u);
    EXPECT_EQ(cart.total_cents(), 0);
}

TEST(CartTest, RefusesAZeroQuantity) {
    Cart cart;
    EXPECT_THROW(cart.add("A-1", 0, 250), std::invalid_argument);
}

class FilledCartTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture object and calls this before each TEST_F, so no test sees
    // another's changes to the cart.
    void SetUp() override {
        cart_.add("A-1", 2, 250);
        cart_.add("B-2", 1, 100);
    }

    Cart cart_;
};

TEST_F(FilledCartTest, HoldsBothLines) {
    // ASSERT_EQ ends the test on failure, so the total is compared only when both lines exist.
    ASSERT_EQ(cart_.line_count(), 2u);
    EXPECT_EQ(cart_.total_cents(), 600) << "two A-1 at 2.50 and one B-2 at 1.00";
}

TEST_F(FilledCartTest, MeanItemPriceIsTheTotalOverTheItems) {
    EXPECT_DOUBLE_EQ(cart_.mean_item_price(), 2.0);
}

// The DISABLED_ prefix makes GoogleTest compile this test but skip it by default.
TEST_F(FilledCartTest, DISABLED_ChecksOutWithAPaymentService) {
    FAIL() << "no payment service here";
}

// One row of the table; total_cents is written out by hand, so the expected value does not come
// from the multiplication under test.
struct Line {
    int quantity;
    long unit_price_cents;
    long total_cents;
};

class LineTotalTest : public ::testing::TestWithParam<Line> {};

TEST_P(LineTotalTest, IsQuantityTimesUnitPrice) {
    const Line& line = GetParam();
    Cart cart;
    cart.add("A-1", line.quantity, line.unit_price_cents);
    EXPECT_EQ(cart.total_cents(), line.total_cents);
}

// Each row becomes a test of its own, numbered from 0; the last expects 10 * 5 = 50.
INSTANTIATE_TEST_SUITE_P(Lines, LineTotalTest,
                         ::testing::Values(Line{1, 250, 250}, Line{3, 100, 300},
                                           Line{10, 5, 50}));
