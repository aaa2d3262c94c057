#pragma once

// The tests the drop-in registered with the run front end, by GoogleTest's names, for
// --gtest_filter; and the start-up step that registers the value-parameterised ones.

#include <string>
#include <string_view>
#include <vector>

namespace testing::internal {

struct RegisteredName {
    std::string googletest_name;  // Suite.Name
    std::string_view name;        // Suite::Name, the run front end's
};

std::vector<RegisteredName> registered_names();

// Registers a test for each TEST_P and value of its suite's instantiations; the first call
// does, later ones nothing.
void register_param_tests();

}  // namespace testing::internal
