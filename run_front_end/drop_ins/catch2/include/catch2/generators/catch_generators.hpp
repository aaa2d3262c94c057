#pragma once

// The drop-in keeps this header of the other harness: it brings the whole drop-in.
#include "catch2/drop_in/all.hpp"
