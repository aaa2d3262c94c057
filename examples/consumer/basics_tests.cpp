// The cart's basic tests, each a test without a group. The suite's files need no main and no
// table: every marking registers its test, and run_front_end::main runs them all.
#include <string>

#include "cart.h"
#include "run_front_end/checks.h"
#include "run_front_end/test_registration.h"

TEST(adding_the_same_item_twice_adds_up) {
    Cart cart;
    cart.add("A-1", 1, 250);
    cart.add("A-1", 2, 250);
    CHECK_EQ(cart.line_count(), 1);
    CHECK_EQ(cart.quantity_of("A-1"), 3, "quantity of A-1");
}

TEST(cart_starts_empty) {
    Cart cart;
    CHECK_EQ(cart.line_count(), 0);
    CHECK_EQ(cart.total_cents(), 0);
}

TEST_IGNORED(checkout_needs_a_payment_service, "no payment service here") {
    CHECK(false);
}

TEST(removing_an_item_drops_its_line) {
    Cart cart;
    cart.add("A-1", 1, 250);
    cart.add("B-2", 1, 100);
    cart.remove("A-1");
    CHECK_EQ(cart.line_count(), 1);
    CHECK_LT(cart.quantity_of("A-1"), 1);
}

TEST_SHOULD_FAIL(zero_quantity_is_refused, "quantity must be positive") {
    Cart cart;
    cart.add("A-1", 0, 250);
}
