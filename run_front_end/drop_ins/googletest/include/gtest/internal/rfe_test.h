#pragma once

// GoogleTest's tests on the run front end: every TEST, TEST_F, TEST_P and TYPED_TEST
// registers a test of the run front end named `Suite::Name` (GoogleTest's `Suite.Name` with
// `::` for the dot), whose runner makes the test object on the test's thread and calls
// SetUp, the body and TearDown. A suite's SetUpTestSuite runs once, before the first of its
// tests starts; its TearDownTestSuite runs once at the end of the run, after the last test
// (the suites' in the reverse order of their set-ups, then the environments').

#include <functional>
#include <string>

#include "gtest/gtest_prod.h"

#ifndef GTEST_RFE_JOIN_
#define GTEST_RFE_JOIN2_(a, b) a##b
#define GTEST_RFE_JOIN_(a, b) GTEST_RFE_JOIN2_(a, b)
#endif

namespace testing {

class Test;

namespace internal {
struct TestAccess;
}  // namespace internal

class Test {
  public:
    virtual ~Test();

    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}
    static void SetUpTestCase() {}
    static void TearDownTestCase() {}

    // The calling thread's test so far.
    static bool HasFatalFailure();
    static bool HasNonfatalFailure();
    static bool HasFailure();
    static bool IsSkipped();

    // Properties have no place in the run front end's reports: they are dropped.
    static void RecordProperty(const std::string&, const std::string&) {}
    static void RecordProperty(const std::string&, long long) {}

  protected:
    Test() = default;
    virtual void SetUp() {}
    virtual void TearDown() {}

  private:
    virtual void TestBody() = 0;
    friend struct internal::TestAccess;
};

// Code around the whole run, added with AddGlobalTestEnvironment: the set-ups before the
// first test in the order added, the tear-downs after the last in the reverse order.
class Environment {
  public:
    virtual ~Environment() = default;
    virtual void SetUp() {}
    virtual void TearDown() {}
};

// Takes `environment` over; returns it.
Environment* AddGlobalTestEnvironment(Environment* environment);

namespace internal {

// A suite's steps, GoogleTest's names or their older ones, whichever the fixture has.
struct SuiteSteps {
    void (*set_up)() = nullptr;
    void (*tear_down)() = nullptr;
};

// Derived from the fixture, so that it reaches steps the fixture keeps protected.
template <typename Fixture>
struct SuiteStepsOf : Fixture {
    static SuiteSteps get() {
        SuiteSteps steps;
        steps.set_up = &SuiteStepsOf::SetUpTestSuite == &Test::SetUpTestSuite &&
                               &SuiteStepsOf::SetUpTestCase != &Test::SetUpTestCase
                           ? &SuiteStepsOf::SetUpTestCase
                           : &SuiteStepsOf::SetUpTestSuite;
        steps.tear_down = &SuiteStepsOf::TearDownTestSuite == &Test::TearDownTestSuite &&
                                  &SuiteStepsOf::TearDownTestCase != &Test::TearDownTestCase
                              ? &SuiteStepsOf::TearDownTestCase
                              : &SuiteStepsOf::TearDownTestSuite;
        return steps;
    }
};

template <typename Fixture>
SuiteSteps suite_steps_of() {
    return SuiteStepsOf<Fixture>::get();
}

// Where a test is written.
struct TestPlace {
    const char* file = "";
    int line = 0;
};

// Registers the test `suite`.`name` whose objects `make` makes. A name or suite starting with
// DISABLED_ makes an ignored test.
void register_test(const std::string& suite, const std::string& name, SuiteSteps steps,
                   std::function<Test*()> make, TestPlace place);

template <typename TestClass, typename Fixture>
bool register_test_class(const char* suite, const char* name, TestPlace place) {
    register_test(
        suite, name, suite_steps_of<Fixture>(), [] { return new TestClass(); }, place);
    return true;
}

}  // namespace internal
}  // namespace testing

#define GTEST_TEST_CLASS_NAME_(suite, name) suite##_##name##_Test

// A test class derived from `parent`, registered as `suite`.`name` by the function template
// `registrar` (a plain test's or a parameterised one's); the braces that follow are its body.
#define GTEST_RFE_TEST_REGISTERED_BY_(suite, name, parent, registrar)                       \
    static_assert(sizeof(#suite) > 1 && sizeof(#name) > 1,                                  \
                  "a test's suite and name must not be empty");                             \
    class GTEST_TEST_CLASS_NAME_(suite, name) : public parent {                             \
      public:                                                                               \
        GTEST_TEST_CLASS_NAME_(suite, name)() = default;                                    \
                                                                                            \
      private:                                                                              \
        void TestBody() override;                                                           \
    };                                                                                      \
    [[maybe_unused]] static const bool GTEST_RFE_JOIN_(GTEST_TEST_CLASS_NAME_(suite, name), \
                                                       _registered) =                       \
        ::testing::internal::registrar<GTEST_TEST_CLASS_NAME_(suite, name), parent>(        \
            #suite, #name, ::testing::internal::TestPlace{__FILE__, __LINE__});             \
    void GTEST_TEST_CLASS_NAME_(suite, name)::TestBody()

#define GTEST_RFE_TEST_(suite, name, parent) \
    GTEST_RFE_TEST_REGISTERED_BY_(suite, name, parent, register_test_class)

#define GTEST_TEST(suite, name) GTEST_RFE_TEST_(suite, name, ::testing::Test)
#define TEST(suite, name) GTEST_TEST(suite, name)
#define GTEST_TEST_F(fixture, name) GTEST_RFE_TEST_(fixture, name, fixture)
#define TEST_F(fixture, name) GTEST_TEST_F(fixture, name)
