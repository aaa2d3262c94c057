#pragma once

// The installed Catch2 is version 2, one header: this folder maps the version 3 header names
// that the Catch2-style fixtures use onto it, so that the files that use only what version 2
// has build against the real harness too (catch2_style_on_peer).
#include <catch2/catch.hpp>
