#pragma once

// How tests are declared:
//
//   TEST(name) { ... }                     a plain test: a function without arguments
//   BENCH(name) { ... }                    a benchmark: takes `Bencher& bencher`
//   TEST_SHOULD_FAIL(name) { ... }         passes only when the test fails
//   TEST_SHOULD_FAIL(name, "text") { ... } ... with a failure message containing "text"
//   TEST_IGNORED(name) { ... }             skipped unless --ignored or --include-ignored
//   TEST_IGNORED(name, "why") { ... }      ... with a reason shown beside it
//
// Each marking defines the function, its attributes and its place; a table of descriptors
// then lists the tests in ascending order of their names with DECLARED_TEST (or with
// REGISTERED_TEST and a place given by hand).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string_view>
#include <type_traits>

#include "run_front_end/bencher.h"
#include "run_front_end/test_descriptor.h"

namespace run_front_end {

// Where a marking put a test's name: the source file as the build recorded it, in the form
// of a check's location (backslash separators), and the line and column of the name.
template <std::size_t N>
struct MarkedPlace {
    std::array<char, N> file{};  // with the terminating NUL
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    consteval MarkedPlace(const char (&recorded_file)[N], std::uint32_t name_line,
                          std::uint32_t name_column)
        : line(name_line), column(name_column) {
        for (std::size_t i = 0; i < N; ++i)
            file[i] = recorded_file[i] == '/' ? '\\' : recorded_file[i];
    }

    constexpr std::string_view path() const { return std::string_view(file.data(), N - 1); }
};

// The attributes a marking gives a test.
struct TestAttributes {
    bool ignore = false;
    std::optional<std::string_view> ignore_message;
    FailureExpectation should_panic;
};

constexpr TestAttributes plain_test() {
    return {};
}
constexpr TestAttributes should_fail() {
    return {false, std::nullopt, {FailureExpectation::Expected, {}}};
}
constexpr TestAttributes should_fail(std::string_view expected_text) {
    return {false, std::nullopt, {FailureExpectation::ExpectedWithText, expected_text}};
}
constexpr TestAttributes ignored() {
    return {true, std::nullopt, {}};
}
constexpr TestAttributes ignored(std::string_view message) {
    return {true, message, {}};
}

// The runner of a test function or, for a function that takes a Bencher, of a benchmark.
template <auto Body>
constexpr TestRunner runner_of() {
    if constexpr (std::is_same_v<decltype(Body), void (*)(Bencher&)>) {
        return TestRunner{nullptr, Body};
    } else {
        return TestRunner{&run_body<Body>};
    }
}

// A descriptor for a test whose name stands at `line`:`column` of `source_path`.
constexpr TestDescriptor registered_test(std::string_view name, const TestAttributes& attributes,
                                         TestRunner runner, TestKind kind,
                                         std::string_view source_path, std::uint32_t line,
                                         std::uint32_t column) {
    TestDescriptor descriptor;
    descriptor.name = name;
    descriptor.ignore = attributes.ignore;
    descriptor.ignore_message = attributes.ignore_message;
    descriptor.should_panic = attributes.should_panic;
    descriptor.test_kind = kind;
    descriptor.source_path = source_path;
    descriptor.start_line = line;
    descriptor.start_col = column;
    descriptor.end_line = line;
    descriptor.end_col = column + static_cast<std::uint32_t>(name.size());
    descriptor.runner = runner;
    return descriptor;
}

}  // namespace run_front_end

// Every marking has a prefixed form (RFE_TEST, RFE_TEST_SHOULD_FAIL, RFE_TEST_IGNORED,
// RFE_BENCH, RFE_REGISTERED_TEST, RFE_DECLARED_TEST) and a short one without the prefix.
// A suite that also includes another library with a TEST macro defines
// RFE_NO_SHORT_MACROS before including this header and uses the prefixed forms.

// Each marking records its place: the file, and the line and column of the name, which
// follows the marking's "(". Its function has internal linkage, so that a test marked but
// left out of the table is an unused function, which the compiler's -Wunused-function
// (part of -Wall) reports.
#define RFE_DECLARE_TEST(name, attributes, marking)                                       \
    constexpr ::run_front_end::TestAttributes name##_attributes = attributes;             \
    constexpr ::run_front_end::MarkedPlace name##_place {                                 \
        __FILE__, ::std::source_location::current().line(),                               \
            ::std::source_location::current().column() +                                  \
                static_cast<std::uint32_t>(sizeof(marking)) /* the marking and its "(" */ \
    }
#define RFE_MARK_TEST(name, marking)                                \
    RFE_DECLARE_TEST(name, ::run_front_end::plain_test(), marking); \
    static void name()
#define RFE_MARK_TEST_SHOULD_FAIL(name, marking, ...)                           \
    RFE_DECLARE_TEST(name, ::run_front_end::should_fail(__VA_ARGS__), marking); \
    static void name()
#define RFE_MARK_TEST_IGNORED(name, marking, ...)                           \
    RFE_DECLARE_TEST(name, ::run_front_end::ignored(__VA_ARGS__), marking); \
    static void name()
#define RFE_MARK_BENCH(name, marking)                               \
    RFE_DECLARE_TEST(name, ::run_front_end::plain_test(), marking); \
    static void name(::run_front_end::Bencher& bencher)

#define RFE_TEST(name) RFE_MARK_TEST(name, "RFE_TEST")
#define RFE_TEST_SHOULD_FAIL(name, ...) \
    RFE_MARK_TEST_SHOULD_FAIL(name, "RFE_TEST_SHOULD_FAIL", __VA_ARGS__)
#define RFE_TEST_IGNORED(name, ...) RFE_MARK_TEST_IGNORED(name, "RFE_TEST_IGNORED", __VA_ARGS__)
#define RFE_BENCH(name) RFE_MARK_BENCH(name, "RFE_BENCH")

// A table entry for a test declared with one of the markings above, whose name stands at
// `line`:`column` of `source_path`.
#define RFE_REGISTERED_TEST(name, kind, source_path, line, column)                                 \
    ::run_front_end::registered_test(#name, name##_attributes, ::run_front_end::runner_of<name>(), \
                                     kind, source_path, line, column)

// The same at the place the marking recorded, for a name that follows its marking's "(":
//   DECLARED_TEST(name)                     a unit test
//   DECLARED_TEST(name, kind)               a test of that TestKind
//   DECLARED_TEST(name, kind, source_path)  ... with the file's path as given
#define RFE_DECLARED_TEST(...)                                                           \
    RFE_DECLARED_TEST_PICK(__VA_ARGS__, RFE_DECLARED_TEST_AT, RFE_DECLARED_TEST_OF_KIND, \
                           RFE_DECLARED_TEST_UNIT, )                                     \
    (__VA_ARGS__)
#define RFE_DECLARED_TEST_PICK(first, second, third, chosen, ...) chosen
#define RFE_DECLARED_TEST_UNIT(name) \
    RFE_DECLARED_TEST_OF_KIND(name, ::run_front_end::TestKind::Unit)
#define RFE_DECLARED_TEST_OF_KIND(name, kind) RFE_DECLARED_TEST_AT(name, kind, name##_place.path())
#define RFE_DECLARED_TEST_AT(name, kind, source_path) \
    RFE_REGISTERED_TEST(name, kind, source_path, name##_place.line, name##_place.column)

#ifndef RFE_NO_SHORT_MACROS
#define TEST(name) RFE_MARK_TEST(name, "TEST")
#define TEST_SHOULD_FAIL(name, ...) RFE_MARK_TEST_SHOULD_FAIL(name, "TEST_SHOULD_FAIL", __VA_ARGS__)
#define TEST_IGNORED(name, ...) RFE_MARK_TEST_IGNORED(name, "TEST_IGNORED", __VA_ARGS__)
#define BENCH(name) RFE_MARK_BENCH(name, "BENCH")
#define REGISTERED_TEST(name, kind, source_path, line, column) \
    RFE_REGISTERED_TEST(name, kind, source_path, line, column)
#define DECLARED_TEST(...) RFE_DECLARED_TEST(__VA_ARGS__)
#endif
