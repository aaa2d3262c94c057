// The cart's totals: a group of tests, named totals::..., and a test for each row of a table
// of lines, named line_total::0, line_total::1, ...
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>

#include "cart.h"
#include "run_front_end/checks.h"
#include "run_front_end/test_registration.h"

namespace {

struct LineCase {
    std::string sku;
    int quantity;
    long unit_price_cents;
    long expected_total_cents;
};

// How a row shows in a failure message: "row: A-1 x 2 at 250".
std::ostream& operator<<(std::ostream& out, const LineCase& line) {
    return out << line.sku << " x " << line.quantity << " at " << line.unit_price_cents;
}

}  // namespace

// Its helper thread's output belongs to this test: captured with it, shown only when it fails.
// CART_TESTS_FAIL_ON_PURPOSE makes it fail after printing a line that ends like an ignored
// test's result line, which must not make it look skipped.
TEST(totals, are_counted_on_a_helper_thread) {
    Cart cart;
    cart.add("A-1", 2, 250);
    cart.add("B-2", 1, 100);
    long total = 0;
    std::thread helper([&] {
        total = cart.total_cents();
        std::cout << "helper thread: total " << total << " ... ignored\n";
    });
    helper.join();
    CHECK_EQ(total, 600, "the total of two lines");
    CHECK(std::getenv("CART_TESTS_FAIL_ON_PURPOSE") == nullptr);
}

TEST(totals, mean_item_price_is_the_total_over_the_items) {
    Cart cart;
    cart.add("A-1", 3, 10);
    CHECK_APPROX(cart.mean_item_price(), 0.1);
    cart.add("B-2", 1, 1);
    CHECK_NEAR(cart.mean_item_price(), 0.0775, 1e-9);
}

TEST_ROWS(line_total, LineCase,
          {
              {"A-1", 1, 250, 250},
              {"B-2", 3, 100, 300},
              {"C-3", 12, 5, 60},
          }) {
    Cart cart;
    cart.add(row.sku, row.quantity, row.unit_price_cents);
    CHECK_EQ(cart.total_cents(), row.expected_total_cents);
}
