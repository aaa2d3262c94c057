#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "run_front_end/test_descriptor.h"

namespace run_front_end {

namespace detail {

// Called only when a table breaks the rule, which a constant evaluation cannot do: the
// compiler's error then names the rule.
void the_test_table_must_list_tests_in_ascending_byte_order_of_their_names_each_name_once();

// Whether every name is greater than the one before it (byte order: std::string_view
// compares bytes as unsigned), which also makes every name unique.
constexpr bool in_strictly_ascending_name_order(std::span<const TestDescriptor> tests) {
    for (std::size_t i = 1; i < tests.size(); ++i) {
        if (!(tests[i - 1].name < tests[i].name))
            return false;
    }
    return true;
}

}  // namespace detail

// The table of a suite's tests: in ascending byte order of their names, each name once,
// since the run never sorts (listing and run follow the table). A constant table is checked
// when the program is compiled: an unsorted table or a name given twice does not compile.
class TestTable {
  public:
    template <std::size_t N>
    consteval TestTable(const TestDescriptor (&tests)[N])  // NOLINT: implicit by design
        : tests_(checked(tests)) {}
    template <std::size_t N>
    consteval TestTable(const std::array<TestDescriptor, N>& tests)  // NOLINT: implicit
        : tests_(checked(tests)) {}

    // A table built while the program runs, checked then: a table that breaks the rule
    // stops the calling thread with a failure report.
    static TestTable built_at_run_time(std::span<const TestDescriptor> tests);

    std::span<const TestDescriptor> tests() const { return tests_; }

  private:
    explicit TestTable(std::span<const TestDescriptor> tests, int /*unchecked*/) : tests_(tests) {}

    static consteval std::span<const TestDescriptor> checked(
        std::span<const TestDescriptor> tests) {
        if (!detail::in_strictly_ascending_name_order(tests))
            detail::
                the_test_table_must_list_tests_in_ascending_byte_order_of_their_names_each_name_once();
        return tests;
    }

    std::span<const TestDescriptor> tests_;
};

}  // namespace run_front_end
