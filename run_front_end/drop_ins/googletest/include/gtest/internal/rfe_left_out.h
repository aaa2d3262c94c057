/*
 * Makes GoogleTest's event listeners, death tests and gmock checks fail to compile where they are
 * used, with advice in the error. The listener classes can still be named, since their assertions
 * sit in member templates that are checked only when a call instantiates them. The macros expand
 * straight to a failing static_assert and drop their arguments, so a statement or matcher adds no
 * errors of its own.
 */
#pragma once

// What the drop-in leaves out: each use is a compile error that names it and what to write
// instead.

namespace testing {
namespace internal {

// False whatever T is, but dependent on it: inside a template, a static_assert on it waits for
// instantiation, where a plain `false` could be rejected as soon as the template is parsed.
template <typename... T>
inline constexpr bool kLeftOut = false;

}  // namespace internal

// Event listeners: the run front end writes its own reports.
class TestEventListener {
  public:
    // The default argument lets a derived class's constructor call this one without naming T, so
    // the error appears once such a constructor is defined.
    template <typename T = void>
    TestEventListener() {
        static_assert(internal::kLeftOut<T>,
                      "TestEventListener: event listeners are not covered; read the run "
                      "front end's reports (--format json or junit) instead");
    }
};
class EmptyTestEventListener {
  public:
    template <typename T = void>
    EmptyTestEventListener() {
        static_assert(internal::kLeftOut<T>,
                      "EmptyTestEventListener: event listeners are not covered; read the run "
                      "front end's reports (--format json or junit) instead");
    }
};

class TestEventListeners {
  public:
    // Listener is deduced from the argument, so no default is needed here to delay the assertion.
    template <typename Listener>
    void Append(Listener*) {
        static_assert(internal::kLeftOut<Listener>,
                      "TestEventListeners::Append: event listeners are not covered; read the "
                      "run front end's reports (--format json or junit) instead");
    }
};

class UnitTest {
  public:
    // Not a template, so this call compiles by itself; in `UnitTest::GetInstance()->listeners()`
    // the error comes from the second call.
    static UnitTest* GetInstance() {
        static UnitTest instance;
        return &instance;
    }
    template <typename T = void>
    TestEventListeners& listeners() {
        static_assert(internal::kLeftOut<T>,
                      "UnitTest::listeners: event listeners are not covered; read the run "
                      "front end's reports (--format json or junit) instead");
        static TestEventListeners none;
        return none;
    }
};

}  // namespace testing

// Both arguments must be string literals, because they are joined with the text between them:
// EXPECT_CALL reports "EXPECT_CALL (gmock) is not covered: check with EXPECT_TRUE or EXPECT_PRED1
// instead".
#define GTEST_RFE_LEFT_OUT_(what, instead) \
    static_assert(::testing::internal::kLeftOut<int>, what " is not covered: " instead)
#define GTEST_RFE_NO_DEATH_TESTS_(what)        \
    GTEST_RFE_LEFT_OUT_(what " (death tests)", \
                        "test the failure another way, or keep this test on GoogleTest")
#define EXPECT_DEATH(statement, matcher) GTEST_RFE_NO_DEATH_TESTS_("EXPECT_DEATH")
#define ASSERT_DEATH(statement, matcher) GTEST_RFE_NO_DEATH_TESTS_("ASSERT_DEATH")
#define EXPECT_EXIT(statement, predicate, matcher) GTEST_RFE_NO_DEATH_TESTS_("EXPECT_EXIT")
#define ASSERT_EXIT(statement, predicate, matcher) GTEST_RFE_NO_DEATH_TESTS_("ASSERT_EXIT")
#define EXPECT_DEBUG_DEATH(statement, matcher) GTEST_RFE_NO_DEATH_TESTS_("EXPECT_DEBUG_DEATH")
#define ASSERT_DEBUG_DEATH(statement, matcher) GTEST_RFE_NO_DEATH_TESTS_("ASSERT_DEBUG_DEATH")
#define EXPECT_DEATH_IF_SUPPORTED(statement, matcher) \
    GTEST_RFE_NO_DEATH_TESTS_("EXPECT_DEATH_IF_SUPPORTED")
#define ASSERT_DEATH_IF_SUPPORTED(statement, matcher) \
    GTEST_RFE_NO_DEATH_TESTS_("ASSERT_DEATH_IF_SUPPORTED")
#define GTEST_RFE_NO_GMOCK_(what) \
    GTEST_RFE_LEFT_OUT_(what " (gmock)", "check with EXPECT_TRUE or EXPECT_PRED1 instead")
#define EXPECT_THAT(value, matcher) GTEST_RFE_NO_GMOCK_("EXPECT_THAT")
#define ASSERT_THAT(value, matcher) GTEST_RFE_NO_GMOCK_("ASSERT_THAT")
// Variadic, so commas in the arguments do not cause a macro error ahead of the assertion's
// message.
#define EXPECT_CALL(...) GTEST_RFE_NO_GMOCK_("EXPECT_CALL")
#define ON_CALL(...) GTEST_RFE_NO_GMOCK_("ON_CALL")
