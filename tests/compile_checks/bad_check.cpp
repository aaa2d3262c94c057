// A suite whose checks or markings are written wrongly, which must not compile, each with one
// message that says what is wrong: built with WRONG_ARGUMENT_COUNT (a comparison check with
// one value or four arguments), MESSAGE_NOT_TEXT (a message that is no text),
// PLAIN_MESSAGE_NOT_TEXT (the same in a plain check), NO_RENDERING
// (values of a type that has no rendering), NO_OPERATOR (values of two types that the
// comparison's operator does not take), MARKING_ARGUMENT_COUNT (a marking with three names),
// FIXTURE_TWO_SET_UPS (a fixture with a set-up under both names), THAT_WITHOUT_MATCHER (a
// CHECK_THAT with the value alone), THAT_NOT_A_MATCHER (a CHECK_THAT with a value where its
// matcher goes), ROWS_NOT_A_RANGE (a row test whose rows are one value),
// TYPES_NOT_IN_PARENTHESES (a typed test's types listed without their parentheses) or
// TYPES_F_NOT_IN_PARENTHESES (the same with a fixture template).
// Built with none of them it is a suite of good checks.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "run_front_end/checks.h"
#include "run_front_end/suite_entry.h"
#include "run_front_end/test_registration.h"

namespace {

// Comparable, but nothing says how to show it.
struct Opaque {
    int value = 0;
    bool operator==(const Opaque&) const = default;
};

#if defined(NO_OPERATOR)
// Two types that show themselves, and that no operator compares with each other.
struct Apples {
    friend std::ostream& operator<<(std::ostream& out, const Apples&) { return out << "apples"; }
};
struct Pears {
    friend std::ostream& operator<<(std::ostream& out, const Pears&) { return out << "pears"; }
};
#endif

#if defined(MARKING_ARGUMENT_COUNT)
TEST(group, name, extra) {}
#endif

#if defined(FIXTURE_TWO_SET_UPS)
struct TwoSetUps {
    void SetUp() {}
    void set_up() {}
};
TEST_F(TwoSetUps, one_is_left_out) {}
#endif

#if defined(FIXTURE_SUITE_STEPS)
class WithSuiteSteps {
  protected:
    static void SetUpTestSuite() {}
};
TEST_F(WithSuiteSteps, never_set_up) {}
#endif

#if defined(ROWS_NOT_A_RANGE)
TEST_ROWS(one_value, int, 5) {}
#endif

#if defined(TYPES_NOT_IN_PARENTHESES)
TEST_TYPES(unlisted, int, long) {}
#endif

#if defined(TYPES_F_NOT_IN_PARENTHESES)
template <typename T>
struct Holder {
    T value{};
};
TEST_TYPES_F(Holder, unlisted, int, long) {}
#endif

TEST(checks) {
#if defined(WRONG_ARGUMENT_COUNT)
    CHECK_EQ(1);
    CHECK_NE(1, 2, "a message", "and one more");
#elif defined(MESSAGE_NOT_TEXT)
    CHECK_LT(1, 2, 3);
#elif defined(PLAIN_MESSAGE_NOT_TEXT)
    CHECK(1 < 2, 3);
#elif defined(NO_RENDERING)
    CHECK_EQ(std::vector<Opaque>{}, std::vector<Opaque>{});
#elif defined(NO_OPERATOR)
    EXPECT_EQ(Apples{}, Pears{});
#elif defined(THAT_WITHOUT_MATCHER)
    CHECK_THAT(std::string("abc"));
#elif defined(THAT_NOT_A_MATCHER)
    EXPECT_THAT(std::string("abc"), "abc");
#else
    CHECK_EQ(std::vector<int>{1, 2}, std::vector<int>{1, 2}, "a braced value with commas");
    CHECK_NE(1, 2, std::string("a message held in a string"));
    CHECK_EQ(std::optional<int>(), std::nullopt);
    CHECK(1 < 2, "a plain check's message");
    CHECK_THAT(std::vector<int>{1, 2}, run_front_end::contains(2), "a braced value with commas");
#endif
}

constexpr run_front_end::TestDescriptor tests[] = {
    DECLARED_TEST(checks),
};

}  // namespace

int main(int argc, char** argv) {
    run_front_end::run_static_suite(argc, argv, tests);
}
