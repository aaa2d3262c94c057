#pragma once

// Value-parameterised tests: each TEST_P of a suite runs once for every value of every
// INSTANTIATE_TEST_SUITE_P of that suite, in whichever files of the program they stand; they
// are matched and registered when the program starts (RUN_ALL_TESTS), named
// `Prefix/Suite::Name/0` (or `/<generated name>`).

#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "gtest/internal/rfe_printers.h"
#include "gtest/internal/rfe_test.h"

namespace testing {

template <typename T>
class WithParamInterface {
  public:
    using ParamType = T;
    virtual ~WithParamInterface() = default;

    // The value of the calling thread's test.
    static const ParamType& GetParam() { return *current_; }

    // Set by the test's runner before it makes the test object.
    static void gtest_rfe_set_param(const void* value) {
        current_ = static_cast<const ParamType*>(value);
    }

  private:
    static inline thread_local const ParamType* current_ = nullptr;
};

template <typename T>
class TestWithParam : public Test, public WithParamInterface<T> {};

// What a name generator is handed.
template <typename ParamType>
struct TestParamInfo {
    TestParamInfo(const ParamType& a_param, std::size_t an_index)
        : param(a_param), index(an_index) {}
    ParamType param;
    std::size_t index;
};

// A name generator: the value as failure reports show it.
struct PrintToStringParamName {
    template <typename ParamType>
    std::string operator()(const TestParamInfo<ParamType>& info) const {
        return PrintToString(info.param);
    }
};

namespace internal {

// Generators give their values for the suite's value type, converting each.
template <typename T>
class ParamGenerator {
  public:
    explicit ParamGenerator(std::vector<T> values) : values_(std::move(values)) {}
    template <typename P>
    std::vector<P> values_as() const {
        std::vector<P> converted;
        for (const T& value : values_)
            converted.push_back(static_cast<P>(value));
        return converted;
    }

  private:
    std::vector<T> values_;
};

template <typename... Ts>
class ValueArray {
  public:
    explicit ValueArray(Ts... values) : values_(std::move(values)...) {}
    template <typename P>
    std::vector<P> values_as() const {
        return std::apply([](const auto&... v) { return std::vector<P>{static_cast<P>(v)...}; },
                          values_);
    }
    template <typename P>
    operator ParamGenerator<P>() const {  // NOLINT: converts as GoogleTest's does
        return ParamGenerator<P>(values_as<P>());
    }

  private:
    std::tuple<Ts...> values_;
};

template <typename... Generators>
class CartesianProduct {
  public:
    explicit CartesianProduct(Generators... generators) : generators_(std::move(generators)...) {}
    // The tuples of every combination, the last generator's values changing fastest.
    template <typename P>
    std::vector<P> values_as() const {
        return product<P>(std::make_index_sequence<sizeof...(Generators)>());
    }

  private:
    template <typename P, std::size_t... I>
    std::vector<P> product(std::index_sequence<I...>) const {
        const auto columns = std::make_tuple(
            std::get<I>(generators_).template values_as<std::tuple_element_t<I, P>>()...);
        const std::array<std::size_t, sizeof...(I)> sizes{std::get<I>(columns).size()...};
        std::size_t total = 1;
        for (const std::size_t size : sizes)
            total *= size;
        std::vector<P> values;
        for (std::size_t n = 0; n < total; ++n) {
            std::array<std::size_t, sizeof...(I)> at{};
            std::size_t rest = n;
            for (std::size_t k = sizeof...(I); k-- > 0;) {
                at[k] = rest % sizes[k];
                rest /= sizes[k];
            }
            values.push_back(P(std::get<I>(columns)[at[I]]...));
        }
        return values;
    }

    std::tuple<Generators...> generators_;
};

// A TEST_P of a suite, and an INSTANTIATE_TEST_SUITE_P of one: matched at start-up.
struct ParamPattern {
    std::string suite;
    std::string name;
    SuiteSteps steps;
    std::function<Test*()> make;
    TestPlace place;
};
struct NamedValue {
    std::string name;
    std::shared_ptr<const void> value;  // shares the ownership of all the instantiation's values
};
struct ParamInstantiation {
    std::string prefix;
    std::string suite;
    // The values, kept for the program's life, with their names.
    std::function<std::vector<NamedValue>()> values;
    void (*set_param)(const void*) = nullptr;
    TestPlace place;
};
void add_param_pattern(ParamPattern pattern);
void add_param_instantiation(ParamInstantiation instantiation);

template <typename TestClass, typename Fixture>
bool add_param_test(const char* suite, const char* name, TestPlace place) {
    add_param_pattern(ParamPattern{suite, name, suite_steps_of<Fixture>(),
                                   [] { return new TestClass(); }, place});
    return true;
}

struct DefaultParamName {
    template <typename P>
    std::string operator()(const TestParamInfo<P>& info) const {
        return std::to_string(info.index);
    }
};

template <typename Fixture, typename Generator, typename Namer = DefaultParamName>
bool instantiate(const char* prefix, const char* suite, TestPlace place, const Generator& generator,
                 Namer namer = Namer()) {
    using P = typename Fixture::ParamType;
    ParamInstantiation instantiation;
    instantiation.prefix = prefix;
    instantiation.suite = suite;
    instantiation.place = place;
    instantiation.set_param = &WithParamInterface<P>::gtest_rfe_set_param;
    instantiation.values = [generator, namer] {
        // The tests made of the values keep them as long as any of them is registered.
        const auto values =
            std::make_shared<const std::vector<P>>(generator.template values_as<P>());
        std::vector<NamedValue> named;
        for (std::size_t i = 0; i < values->size(); ++i)
            named.push_back({std::string(namer(TestParamInfo<P>((*values)[i], i))),
                             std::shared_ptr<const void>(values, &(*values)[i])});
        return named;
    };
    add_param_instantiation(std::move(instantiation));
    return true;
}

}  // namespace internal

template <typename... Ts>
internal::ValueArray<Ts...> Values(Ts... values) {
    return internal::ValueArray<Ts...>(std::move(values)...);
}

template <typename Iterator>
internal::ParamGenerator<typename std::iterator_traits<Iterator>::value_type> ValuesIn(
    Iterator begin, Iterator end) {
    using T = typename std::iterator_traits<Iterator>::value_type;
    return internal::ParamGenerator<T>(std::vector<T>(begin, end));
}
template <typename T, std::size_t N>
internal::ParamGenerator<T> ValuesIn(const T (&array)[N]) {
    return ValuesIn(array, array + N);
}
template <typename Container>
internal::ParamGenerator<typename Container::value_type> ValuesIn(const Container& container) {
    return ValuesIn(container.begin(), container.end());
}

// start, start + step, ... while below end.
template <typename T, typename Step>
internal::ParamGenerator<T> Range(T start, T end, Step step) {
    std::vector<T> values;
    for (T value = start; value < end; value = static_cast<T>(value + step))
        values.push_back(value);
    return internal::ParamGenerator<T>(std::move(values));
}
template <typename T>
internal::ParamGenerator<T> Range(T start, T end) {
    return Range(start, end, 1);
}

inline internal::ParamGenerator<bool> Bool() {
    return internal::ParamGenerator<bool>({false, true});
}

template <typename... Generators>
internal::CartesianProduct<Generators...> Combine(const Generators&... generators) {
    return internal::CartesianProduct<Generators...>(generators...);
}

}  // namespace testing

#define TEST_P(suite, name) GTEST_RFE_TEST_REGISTERED_BY_(suite, name, suite, add_param_test)

// (Prefix, Suite, generator) or (Prefix, Suite, generator, name generator); the prefix may be
// empty.
#define INSTANTIATE_TEST_SUITE_P(prefix, suite, ...)                                 \
    [[maybe_unused]] static const bool GTEST_RFE_JOIN_(gtest_rfe_##prefix##_##suite, \
                                                       _instantiated) =              \
        ::testing::internal::instantiate<suite>(                                     \
            #prefix, #suite, ::testing::internal::TestPlace{__FILE__, __LINE__}, __VA_ARGS__)
#define INSTANTIATE_TEST_CASE_P INSTANTIATE_TEST_SUITE_P
