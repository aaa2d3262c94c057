/*
 * Builds a test table from descriptors at run time. The order check runs first and is strict, so
 * two equal neighbouring names are refused just as a descending pair is.
 */
#include "run_front_end/test_table.h"

#include <string>

#include "run_front_end/failure_stop.h"

namespace run_front_end {

namespace detail {

void the_test_table_must_list_tests_in_ascending_byte_order_of_their_names_each_name_once() {
    raise_failure(
        "the test table must list tests in ascending byte order of their names, each name once");
}

}  // namespace detail

TestTable TestTable::built_at_run_time(std::span<const TestDescriptor> tests) {
    if (!detail::in_strictly_ascending_name_order(tests))
        detail::
            the_test_table_must_list_tests_in_ascending_byte_order_of_their_names_each_name_once();
    return TestTable(tests, 0);
}

}  // namespace run_front_end
