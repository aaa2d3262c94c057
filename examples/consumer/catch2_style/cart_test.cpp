// The cart's tests as a Catch2 suite keeps them: nothing in this file knows which harness runs
// it. CMakeLists.txt beside it links run_front_end::catch2_main instead of
// Catch2::Catch2WithMain.
#include <catch2/catch_approx.hpp>
#include <catch2/catch_test_macros.hpp>
#include <catch2/generators/catch_generators.hpp>

#include <stdexcept>

#include "../cart.h"

TEST_CASE("a cart starts empty", "[cart]") {
    Cart cart;
    CHECK(cart.line_count() == 0);
    CHECK(cart.total_cents() == 0);
}

TEST_CASE("a filled cart", "[cart]") {
    Cart cart;
    cart.add("A-1", 2, 250);
    cart.add("B-2", 1, 100);
    REQUIRE(cart.line_count() == 2);

    SECTION("totals both lines") {
        CHECK(cart.total_cents() == 600);
        CHECK(cart.mean_item_price() == Catch::Approx(2.0));
    }
    SECTION("drops a removed line") {
        cart.remove("A-1");
        CHECK(cart.line_count() == 1);
        CHECK_THROWS_AS(cart.remove("A-1"), std::out_of_range);
    }
}

TEST_CASE("a line's total is its quantity times its unit price", "[cart]") {
    const int quantity = GENERATE(1, 3, 10);
    Cart cart;
    cart.add("A-1", quantity, 250);
    CHECK(cart.total_cents() == quantity * 250L);
}

TEST_CASE("checks out with a payment service", "[.][payment]") {
    FAIL("no payment service here");
}
