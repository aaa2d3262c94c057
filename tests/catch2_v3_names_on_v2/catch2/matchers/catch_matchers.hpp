#pragma once

// Version 3's place of MatcherBase, on version 2 (see ../catch_test_macros.hpp).
#include <catch2/catch.hpp>

namespace Catch::Matchers {
using Impl::MatcherBase;
}  // namespace Catch::Matchers
