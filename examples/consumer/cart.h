// The code under test: a small shopping cart, shared by the suite's files.
#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>

class Cart {
  public:
    void add(const std::string& sku, int quantity, long unit_price_cents) {
        // Checked before lines_[sku] inserts anything, so a refused item leaves no empty line to
        // be counted.
        if (quantity <= 0) {
            throw std::invalid_argument("quantity must be positive");
        }
        Line& line = lines_[sku];
        line.quantity += quantity;
        // The latest price applies to the whole line: 1 at 250, then 2 at 300, totals 900.
        line.unit_price_cents = unit_price_cents;
    }
    void remove(const std::string& sku) {
        // erase returns how many lines it removed, so removing the same sku twice throws the
        // second time.
        if (lines_.erase(sku) == 0) {
            throw std::out_of_range("no line for " + sku);
        }
    }
    std::size_t line_count() const { return lines_.size(); }
    int quantity_of(const std::string& sku) const {
        auto found = lines_.find(sku);
        // Uses find because operator[] would insert a line, and cannot be called on a const map.
        return found == lines_.end() ? 0 : found->second.quantity;
    }
    long total_cents() const {
        long total = 0;
        for (const auto& [sku, line] : lines_) {
            total += line.quantity * line.unit_price_cents;
        }
        return total;
    }
    // The mean price of one item, in currency units; 0 for an empty cart.
    double mean_item_price() const {
        long items = 0;
        for (const auto& [sku, line] : lines_) {
            items += line.quantity;
        }
        // Converting to double before dividing keeps the cents: 2 at 250 and 1 at 100 give 600 /
        // 100.0 / 3 = 2.0.
        return items == 0 ? 0.0
                          : static_cast<double>(total_cents()) / 100.0 / static_cast<double>(items);
    }

  private:
    struct Line {
        int quantity = 0;
        long unit_price_cents = 0;
    };
    std::map<std::string, Line> lines_;
};
