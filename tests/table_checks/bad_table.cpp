// A suite whose table breaks a rule. Built with UNSORTED_TABLE (two names out of order) or
// DUPLICATE_NAME (one name twice) it must not compile. Built with UNLISTED_TEST (a test marked
// but missing from the table) it compiles, since the marking registers the test, and the
// program stops at its start with an error that names the test and where it is marked.
// Built with none of them it is a good suite.
#include "run_front_end/suite_entry.h"
#include "run_front_end/test_registration.h"

namespace {

constexpr std::string_view kPath = RFE_SOURCE_PATH;
constexpr auto kUnit = run_front_end::TestKind::Unit;

TEST(alpha) {}
TEST(beta) {}
#if defined(UNLISTED_TEST)
TEST(gamma) {}
#endif

constexpr run_front_end::TestDescriptor bad_tests[] = {
#if defined(UNSORTED_TABLE)
    DECLARED_TEST(beta, kUnit, kPath),
    DECLARED_TEST(alpha, kUnit, kPath),
#elif defined(DUPLICATE_NAME)
    DECLARED_TEST(alpha, kUnit, kPath),
    DECLARED_TEST(alpha, kUnit, kPath),
#else
    DECLARED_TEST(alpha, kUnit, kPath),
    DECLARED_TEST(beta, kUnit, kPath),
#endif
};

}  // namespace

int main(int argc, char** argv) {
    run_front_end::run_static_suite(argc, argv, bad_tests);
    return 0;
}
