#pragma once

// Everything the drop-in offers: each header of the other harness's names includes this one.

#include "catch2/drop_in/approx.hpp"
#include "catch2/drop_in/assertions.hpp"
#include "catch2/drop_in/context.hpp"
#include "catch2/drop_in/generators.hpp"
#include "catch2/drop_in/matchers.hpp"
#include "catch2/drop_in/session.hpp"
#include "catch2/drop_in/string_maker.hpp"
#include "catch2/drop_in/test_cases.hpp"
