#pragma once

// Where one distribution installs the single header of version 2.
#include "catch2/catch.hpp"
