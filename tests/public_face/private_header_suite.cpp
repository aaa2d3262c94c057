// A suite that reaches past the public headers, which must not build: built with
// TEST_RUNTIME_HEADER, COMMAND_LINE_HEADER or TERMINAL_HEADER it includes one of the run
// front end's private headers; built with none of them it is a suite of public headers only.
#include <string>

#include "run_front_end/checks.h"
#include "run_front_end/suite_entry.h"
#include "run_front_end/test_registration.h"

#if defined(TEST_RUNTIME_HEADER)
#include "thread_context.h"
#elif defined(COMMAND_LINE_HEADER)
#include "options.h"
#elif defined(TERMINAL_HEADER)
#include "terminal_colour.h"
#endif

namespace {

constexpr std::string_view kPath = RFE_SOURCE_PATH;

TEST(public_only) {
    CHECK_EQ(std::string("public"), std::string("public"));
}

constexpr run_front_end::TestDescriptor tests[] = {
    DECLARED_TEST(public_only, run_front_end::TestKind::Unit, kPath),
};

}  // namespace

int main(int argc, char** argv) {
    run_front_end::run_static_suite(argc, argv, tests);
}
