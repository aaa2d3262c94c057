#pragma once

// The single header of the other harness's version 2: the whole drop-in, with version 2's
// names (Approx and the matchers outside Catch::Matchers). CATCH_CONFIG_MAIN in the file
// that includes it first gives the program its main; CATCH_CONFIG_RUNNER leaves the main to
// the suite, which calls Catch::Session().run(argc, argv).

#include "catch2/drop_in/all.hpp"

namespace Catch {
using namespace Matchers;
}  // namespace Catch
using Catch::Approx;

#if defined(CATCH_CONFIG_MAIN) && !defined(RFE_CATCH2_MAIN_DEFINED)
#define RFE_CATCH2_MAIN_DEFINED
int main(int argc, char** argv) {
    return Catch::Session().run(argc, argv);
}
#endif
