#pragma once

// Version 3's name of the substring matcher, on version 2 (see ../catch_test_macros.hpp).
#include <catch2/catch.hpp>

#include <string>

namespace Catch::Matchers {
inline StdString::ContainsMatcher ContainsSubstring(
    const std::string& text, CaseSensitive::Choice sensitivity = CaseSensitive::Yes) {
    return Contains(text, sensitivity);
}
}  // namespace Catch::Matchers
