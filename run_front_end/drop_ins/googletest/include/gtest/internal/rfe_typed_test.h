#pragma once

// Typed tests: TYPED_TEST runs its body for each type of its suite's TYPED_TEST_SUITE, as
// `Suite/0::Name`, `Suite/1::Name`, ...; the _P family registers a suite's tests once for each
// INSTANTIATE_TYPED_TEST_SUITE_P, as `Prefix/Suite/0::Name`.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/internal/rfe_test.h"

namespace testing {

template <typename... Ts>
struct Types {};

namespace internal {

// The test class templates of a REGISTER_TYPED_TEST_SUITE_P.
template <template <typename> class... Tests>
struct Templates {};

// The names written in a REGISTER_TYPED_TEST_SUITE_P, split at its commas.
std::vector<std::string> split_test_names(std::string_view written);

// The suite of one type: `Suite/0`, or `Prefix/Suite/0`, or with the name the suite's name
// generator gives the type instead of its index.
std::string typed_suite_name(const char* prefix, const char* suite, const std::string& type_name);

// Names each type by its index in the list, as GoogleTest does without a name generator.
struct DefaultTypeNames {
    template <typename T>
    static std::string GetName(int index) {
        return std::to_string(index);
    }
};

template <typename... Generator>
struct NameGeneratorOf {
    using type = DefaultTypeNames;
};
template <typename Generator>
struct NameGeneratorOf<Generator> {
    using type = Generator;
};

template <template <typename> class Test, template <typename> class Fixture, typename Names,
          typename... Ts>
bool register_typed(Types<Ts...>, const char* suite, const char* name, TestPlace place) {
    int index = 0;
    (register_test(
         typed_suite_name("", suite, Names::template GetName<Ts>(index++)), name,
         suite_steps_of<Fixture<Ts>>(), [] { return new Test<Ts>(); }, place),
     ...);
    return true;
}

template <template <typename> class Fixture, typename T, template <typename> class... Tests>
void register_pattern_for(Templates<Tests...>, const std::string& suite,
                          const std::vector<std::string>& names, TestPlace place) {
    std::size_t i = 0;
    (register_test(
         suite, names[i++], suite_steps_of<Fixture<T>>(), [] { return new Tests<T>(); }, place),
     ...);
}

template <template <typename> class Fixture, typename AllTests, typename Names, typename... Ts>
bool instantiate_typed(Types<Ts...>, const char* prefix, const char* suite, const char* written,
                       TestPlace place) {
    const std::vector<std::string> names = split_test_names(written);
    int index = 0;
    (register_pattern_for<Fixture, Ts>(
         AllTests(), typed_suite_name(prefix, suite, Names::template GetName<Ts>(index++)), names,
         place),
     ...);
    return true;
}

}  // namespace internal
}  // namespace testing

#define GTEST_RFE_TYPES_OF_(suite) gtest_rfe_types_of_##suite##_
#define GTEST_RFE_SUITE_NAMESPACE_(suite) gtest_rfe_suite_##suite##_

// (Suite, Types[, NameGenerator]): the types of the suite's TYPED_TESTs (a type list's name,
// since a macro's argument holds no comma), and the class whose static GetName<T>(int index)
// names each type's suite.
#define GTEST_RFE_NAMES_OF_(suite) gtest_rfe_names_of_##suite##_
#define TYPED_TEST_SUITE(suite, types, ...)   \
    using GTEST_RFE_TYPES_OF_(suite) = types; \
    using GTEST_RFE_NAMES_OF_(suite) =        \
        typename ::testing::internal::NameGeneratorOf<__VA_ARGS__>::type
#define TYPED_TEST_CASE TYPED_TEST_SUITE

#define TYPED_TEST(suite, name)                                                             \
    template <typename gtest_TypeParam_>                                                    \
    class GTEST_TEST_CLASS_NAME_(suite, name) : public suite<gtest_TypeParam_> {            \
      private:                                                                              \
        using TestFixture = suite<gtest_TypeParam_>;                                        \
        using TypeParam = gtest_TypeParam_;                                                 \
        void TestBody() override;                                                           \
    };                                                                                      \
    [[maybe_unused]] static const bool GTEST_RFE_JOIN_(GTEST_TEST_CLASS_NAME_(suite, name), \
                                                       _registered) =                       \
        ::testing::internal::register_typed<GTEST_TEST_CLASS_NAME_(suite, name), suite,     \
                                            GTEST_RFE_NAMES_OF_(suite)>(                    \
            GTEST_RFE_TYPES_OF_(suite)(), #suite, #name,                                    \
            ::testing::internal::TestPlace{__FILE__, __LINE__});                            \
    template <typename gtest_TypeParam_>                                                    \
    void GTEST_TEST_CLASS_NAME_(suite, name)<gtest_TypeParam_>::TestBody()

// The _P family: the tests are class templates in a namespace of the suite, listed by
// REGISTER_TYPED_TEST_SUITE_P and registered by each INSTANTIATE_TYPED_TEST_SUITE_P.
#define TYPED_TEST_SUITE_P(suite)                  \
    namespace GTEST_RFE_SUITE_NAMESPACE_(suite) {} \
    static_assert(true, "")
#define TYPED_TEST_CASE_P TYPED_TEST_SUITE_P

#define TYPED_TEST_P(suite, name)                        \
    namespace GTEST_RFE_SUITE_NAMESPACE_(suite) {        \
        template <typename gtest_TypeParam_>             \
        class name : public suite<gtest_TypeParam_> {    \
          private:                                       \
            using TestFixture = suite<gtest_TypeParam_>; \
            using TypeParam = gtest_TypeParam_;          \
            void TestBody() override;                    \
        };                                               \
    }                                                    \
    template <typename gtest_TypeParam_>                 \
    void GTEST_RFE_SUITE_NAMESPACE_(suite)::name<gtest_TypeParam_>::TestBody()

#define REGISTER_TYPED_TEST_SUITE_P(suite, ...)                                  \
    namespace GTEST_RFE_SUITE_NAMESPACE_(suite) {                                \
        using gtest_rfe_all_tests = ::testing::internal::Templates<__VA_ARGS__>; \
        inline constexpr const char* gtest_rfe_test_names = #__VA_ARGS__;        \
    }                                                                            \
    static_assert(true, "")
#define REGISTER_TYPED_TEST_CASE_P REGISTER_TYPED_TEST_SUITE_P

// (Prefix, Suite, Types[, NameGenerator]).
#define INSTANTIATE_TYPED_TEST_SUITE_P(prefix, suite, types, ...)                              \
    [[maybe_unused]] static const bool GTEST_RFE_JOIN_(gtest_rfe_##prefix##_##suite,           \
                                                       _typed_instantiated) =                  \
        ::testing::internal::instantiate_typed<                                                \
            suite, GTEST_RFE_SUITE_NAMESPACE_(suite)::gtest_rfe_all_tests,                     \
            typename ::testing::internal::NameGeneratorOf<__VA_ARGS__>::type>(                 \
            types(), #prefix, #suite, GTEST_RFE_SUITE_NAMESPACE_(suite)::gtest_rfe_test_names, \
            ::testing::internal::TestPlace{__FILE__, __LINE__})
#define INSTANTIATE_TYPED_TEST_CASE_P INSTANTIATE_TYPED_TEST_SUITE_P
