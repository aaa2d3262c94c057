// Tests on a cart that already holds two lines: a fixture, made afresh for each test.
#include <stdexcept>

#include "cart.h"
#include "run_front_end/checks.h"
#include "run_front_end/test_registration.h"

namespace {

struct FilledCart {
    FilledCart() {
        cart.add("A-1", 2, 250);
        cart.add("B-2", 1, 100);
    }
    Cart cart;
};

}  // namespace

TEST_F(FilledCart, holds_both_lines) {
    // Both go on when they fail, so one run shows every wrong figure.
    EXPECT_EQ(cart.line_count(), 2);
    EXPECT_EQ(cart.total_cents(), 600);
}

TEST_F(FilledCart, refuses_what_it_cannot_do) {
    CHECK_THROWS_AS(cart.add("C-3", -1, 100), std::invalid_argument);
    CHECK_THROWS_WITH(cart.remove("C-3"), "no line for C-3");
    CHECK_NOTHROW(cart.remove("B-2"));
    CHECK_EQ(cart.line_count(), 1);
}
