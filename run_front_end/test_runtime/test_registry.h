#pragma once

// The process's registry of marked tests: every marking adds its tests while the program
// starts, before main. The entry reads it to run the registered tests, or to check a table
// against it.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "run_front_end/test_descriptor.h"

namespace run_front_end {

// The tests the markings registered, in the order they registered.
std::vector<TestDescriptor> registered_tests();

// The first error a marking met while registering its tests (a row name given twice, rows
// that could not be made), which stops the program before its run.
std::optional<std::string> start_up_error();

// Where a test is marked, as reports write a place: "{path}:{line}:{column}".
std::string marked_place(const TestDescriptor& test);

// The tests of a registered run: ordered as a table is, in ascending byte order of their
// names. Stable, so that a name given twice keeps its registration order.
std::vector<TestDescriptor> in_name_order(std::span<const TestDescriptor> tests);

// The error text for the first name that `sorted` (in name order) holds twice, naming both
// places; nothing when every name is unique.
std::optional<std::string> duplicate_name_error(std::span<const TestDescriptor> sorted);

// The error text for the first registered test that `table` does not list (by name), naming
// it and its place; nothing when the table lists them all.
std::optional<std::string> unlisted_test_error(std::span<const TestDescriptor> registered,
                                               std::span<const TestDescriptor> table);

}  // namespace run_front_end
