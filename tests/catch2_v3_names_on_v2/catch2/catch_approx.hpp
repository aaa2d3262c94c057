#pragma once

// Version 3's name of Approx, on version 2 (see catch_test_macros.hpp here).
#include <catch2/catch.hpp>

namespace Catch {
using Detail::Approx;
}  // namespace Catch
