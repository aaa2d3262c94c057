// The suite of a small shopping cart, built the way a project outside this repository builds
// its own suite on the run front end.
#include <cstdlib>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "run_front_end/checks.h"
#include "run_front_end/suite_entry.h"
#include "run_front_end/test_registration.h"

namespace {

class Cart {
  public:
    void add(const std::string& sku, int quantity, long unit_price_cents) {
        if (quantity <= 0) {
            throw std::invalid_argument("quantity must be positive");
        }
        Line& line = lines_[sku];
        line.quantity += quantity;
        line.unit_price_cents = unit_price_cents;
    }
    void remove(const std::string& sku) { lines_.erase(sku); }
    std::size_t line_count() const { return lines_.size(); }
    int quantity_of(const std::string& sku) const {
        auto found = lines_.find(sku);
        return found == lines_.end() ? 0 : found->second.quantity;
    }
    long total_cents() const {
        long total = 0;
        for (const auto& [sku, line] : lines_) {
            total += line.quantity * line.unit_price_cents;
        }
        return total;
    }

  private:
    struct Line {
        int quantity = 0;
        long unit_price_cents = 0;
    };
    std::map<std::string, Line> lines_;
};

constexpr std::string_view kPath = "cart_tests.cpp";
constexpr auto kUnit = run_front_end::TestKind::Unit;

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

// Its helper thread's output belongs to this test: captured with it, shown only when it fails.
// CART_TESTS_FAIL_ON_PURPOSE makes it fail after printing a line that ends like an ignored
// test's result line, which must not make it look skipped.
TEST(totals_are_counted_on_a_helper_thread) {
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

TEST_SHOULD_FAIL(zero_quantity_is_refused, "quantity must be positive") {
    Cart cart;
    cart.add("A-1", 0, 250);
}

constexpr run_front_end::TestDescriptor tests[] = {
    // in ascending order of names
    DECLARED_TEST(adding_the_same_item_twice_adds_up, kUnit, kPath),
    DECLARED_TEST(cart_starts_empty, kUnit, kPath),
    DECLARED_TEST(checkout_needs_a_payment_service, kUnit, kPath),
    DECLARED_TEST(removing_an_item_drops_its_line, kUnit, kPath),
    DECLARED_TEST(totals_are_counted_on_a_helper_thread, kUnit, kPath),
    DECLARED_TEST(zero_quantity_is_refused, kUnit, kPath),
};

}  // namespace

int main(int argc, char** argv) {
    run_front_end::run_static_suite(argc, argv, tests);
}
