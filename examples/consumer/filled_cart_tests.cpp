// Tests on a cart that already holds two lines: a fixture, made afresh for each test, and
// sections that share it: each leaf runs on a cart of its own.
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

TEST_F(FilledCart, changes_in_place) {
    SECTION("removing a line") {
        cart.remove("A-1");
        CHECK_EQ(cart.line_count(), 1);
        SECTION("then adding it back") {
            cart.add("A-1", 1, 250);
            CHECK_EQ(cart.total_cents(), 350);
        }
    }
    SECTION("adding to a line") {
        cart.add("B-2", 4, 100);
        CHECK_EQ(cart.quantity_of("B-2"), 5);
    }
}
