#pragma once

// How tests are declared:
//
//   TEST(name) { ... }                     a plain test: a function without arguments
//   TEST(group, name) { ... }              ... named group::name
//   BENCH(name) { ... }                    a benchmark: takes `Bencher& bencher`
//   BENCH(group, name) { ... }             ... named group::name
//   TEST_SHOULD_FAIL(name) { ... }         passes only when the test fails
//   TEST_SHOULD_FAIL(name, "text") { ... } ... with a failure message containing "text"
//   TEST_SHOULD_FAIL(group, name, "text")  ... named group::name ("" for any message)
//   TEST_IGNORED(name) { ... }             skipped unless --ignored or --include-ignored
//   TEST_IGNORED(name, "why") { ... }      ... with a reason shown beside it
//   TEST_IGNORED(group, name, "why")       ... named group::name ("" for no reason)
//   TEST_F(Fixture, name) { ... }          named Fixture::name: a default-constructed
//                                          Fixture is made on the test's thread before the
//                                          body, which reaches its members, and destroyed
//                                          after it
//   TEST_ROWS(name, Row, {row, row, ...}) { ... row ... }
//                                          one test a row, named name::0, name::1, ...
//                                          (the index zero-padded to the width of the last
//                                          one); the body sees `const Row& row`
//
// Every marking registers its tests, in whatever file of the program it stands:
// run_registered_suite runs them all. A suite may instead list its tests in a table of
// descriptors, in ascending order of their names, with DECLARED_TEST (or with
// REGISTERED_TEST and a place given by hand), and run it with run_static_suite; every
// marked test must then be listed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "run_front_end/bencher.h"
#include "run_front_end/render_debug.h"
#include "run_front_end/sections.h"
#include "run_front_end/skip.h"
#include "run_front_end/source_location.h"
#include "run_front_end/suite_steps.h"
#include "run_front_end/test_descriptor.h"

namespace run_front_end {

// Where a marking put a test's name: the source file as the build recorded it, in the form
// of a check's location (the system's separators), and the line and column of the name.
template <std::size_t N>
struct MarkedPlace {
    std::array<char, N> file{};  // with the terminating NUL
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    consteval MarkedPlace(const char (&recorded_file)[N], std::uint32_t name_line,
                          std::uint32_t name_column)
        : line(name_line), column(name_column) {
        for (std::size_t i = 0; i < N; ++i)
            file[i] = reported_path_char(recorded_file[i]);
    }

    constexpr std::string_view path() const { return std::string_view(file.data(), N - 1); }
};

namespace detail {
// The path of a marked place, kept in the place's own static storage.
template <auto Place>
inline constexpr std::string_view kPathOf = Place.path();
}  // namespace detail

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
// An empty reason is none, so that a grouped test ignored without one shows as "ignored".
constexpr TestAttributes ignored(std::string_view message) {
    return message.empty() ? ignored() : TestAttributes{true, message, {}};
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

namespace detail {

// Adds a marked test to the process's registry. Called from static initialisers; returns
// true, for the variable it initialises.
bool register_marked_test(const TestDescriptor& test);
// A name made at run time (a row's), kept for as long as the program runs.
std::string_view keep_name(std::string name);
// Notes the rendered values of the row that the calling test's thread runs.
void note_row_values(std::string text);

// Registers the test of a marking.
template <auto Body, std::size_t N>
bool register_marking(std::string_view name, const TestAttributes& attributes,
                      const MarkedPlace<N>& place) {
    return register_marked_test(registered_test(name, attributes, runner_of<Body>(), TestKind::Unit,
                                                place.path(), place.line, place.column));
}

// The runner of one row: notes its values for failure messages, then runs the body on it.
template <const auto& Rows, auto Body, std::size_t Index>
RunnerOutcome run_row() {
    using Row = std::remove_cvref_t<decltype(Rows[0])>;
    if constexpr (renderable<Row>)
        note_row_values(render_debug(Rows[Index]));
    Body(Rows[Index]);
    return check_termination(0);
}

// "name::7", with the index zero-padded to the width of `last`.
std::string row_name(std::string_view name, std::size_t index, std::size_t last);

template <const auto& Rows, auto Body, std::size_t N, std::size_t... Index>
bool register_rows(std::string_view name, const TestAttributes& attributes,
                   const MarkedPlace<N>& place, std::index_sequence<Index...>) {
    constexpr std::size_t kLast = sizeof...(Index) - 1;
    (register_marked_test([&] {
         TestDescriptor test =
             registered_test(keep_name(row_name(name, Index, kLast)), attributes,
                             TestRunner{&run_row<Rows, Body, Index>}, TestKind::Unit, place.path(),
                             place.line, place.column);
         test.end_col = place.column + static_cast<std::uint32_t>(name.size());
         return test;
     }()),
     ...);
    return true;
}

// The column of a marked name, from the column the compiler gives the marking's place:
// g++ gives the marking's first character, so the name follows the marking and its "(";
// clang gives the marking's closing parenthesis, so the name starts where the arguments as
// written (`written_size` with its NUL) end before it.
constexpr std::uint32_t marked_name_column(std::uint32_t place_column, std::size_t marking_size,
                                           std::size_t written_size) {
#if defined(__clang__)
    static_cast<void>(marking_size);
    return place_column - static_cast<std::uint32_t>(written_size - 1);
#else
    static_cast<void>(written_size);
    return place_column + static_cast<std::uint32_t>(marking_size);
#endif
}

// The misuse of a marking, for the error that says how to write it.
template <typename... T>
inline constexpr bool kMarkingMisused = false;

// Runs a fixture test: makes the fixture, calls its set-up and the body, then its tear-down
// whatever way they ended, and destroys it. A stop or an exception leaving the tear-down fails
// the test unless it failed already: its first failure then stays its failure (the tear-down's
// failed checks are reported all the same). The tear-down runs after the body's exception is
// caught, so a check failing in it reports as any other. An exception of no C++ type (the
// thread's end) goes on at once.
template <typename Fixture, typename SetUp, typename TearDown>
void run_fixture_test(SetUp set_up, TearDown tear_down) {
    Fixture fixture;
    std::exception_ptr first_end;
    try {
        set_up(fixture);
        fixture.rfe_test_body();
    } catch (...) {
        first_end = std::current_exception();
        if (!first_end)
            throw;
    }
    try {
        tear_down(fixture);
    } catch (...) {
        if (!first_end || !std::current_exception())
            throw;
    }
    if (first_end)
        std::rethrow_exception(first_end);
}

}  // namespace detail

}  // namespace run_front_end

// Every marking has a prefixed form (RFE_TEST, RFE_TEST_SHOULD_FAIL, RFE_TEST_IGNORED,
// RFE_BENCH, RFE_TEST_F, RFE_TEST_ROWS, RFE_REGISTERED_TEST, RFE_DECLARED_TEST) and a short
// one without the prefix. A suite that also includes another library with a TEST macro
// defines RFE_NO_SHORT_MACROS before including this header and uses the prefixed forms.

// Each marking records its place: the file, and the line and column of the name, which
// follows the marking's "(". `id` names the marking's function and constants; `marking` is
// the marking as written, `written` its arguments as written.
#define RFE_DECLARE_TEST(id, attributes, marking, written)                         \
    constexpr ::run_front_end::TestAttributes id##_attributes = attributes;        \
    constexpr ::run_front_end::MarkedPlace id##_place {                            \
        __FILE__, ::run_front_end::SourcePlace::current().line(),                  \
            ::run_front_end::detail::marked_name_column(                           \
                ::run_front_end::SourcePlace::current().column(), sizeof(marking), \
                sizeof(written))                                                   \
    }

// Declares the marking's function `id` with `parameters`, registers it under `name_text`,
// and leaves the function's definition to the braces that follow the marking.
#define RFE_REGISTER_MARKED(id, name_text, attributes, marking, written, parameters)            \
    RFE_DECLARE_TEST(id, attributes, marking, written);                                         \
    static void id parameters;                                                                  \
    [[maybe_unused]] static const bool id##_registered =                                        \
        ::run_front_end::detail::register_marking<&id>(name_text, id##_attributes, id##_place); \
    static void id parameters

// Picks the form of a marking by the number of its arguments (up to four).
#define RFE_PICK_BY_COUNT(first, second, third, fourth, chosen, ...) chosen
#define RFE_MARKING_MISUSED(marking, forms)                                                \
    static_assert(::run_front_end::detail::kMarkingMisused<int>, marking " takes " forms); \
    static void RFE_MARKING_MISUSED_BODY()

#define RFE_MARK_TEST_ALONE(marking, written, name) \
    RFE_REGISTER_MARKED(name, #name, ::run_front_end::plain_test(), marking, written, ())
#define RFE_MARK_TEST_IN_GROUP(marking, written, group, name)         \
    RFE_REGISTER_MARKED(group##_##name##_rfe_test, #group "::" #name, \
                        ::run_front_end::plain_test(), marking, written, ())
#define RFE_MARK_TEST_MISUSED(marking, written, ...) \
    RFE_MARKING_MISUSED(marking, "(name) or (group, name)")
#define RFE_MARK_TEST(marking, written, ...)                                     \
    RFE_PICK_BY_COUNT(__VA_ARGS__, RFE_MARK_TEST_MISUSED, RFE_MARK_TEST_MISUSED, \
                      RFE_MARK_TEST_IN_GROUP, RFE_MARK_TEST_ALONE, )             \
    (marking, written, __VA_ARGS__)

// The markings that may take a text after the name: TEST_SHOULD_FAIL's expected text and
// TEST_IGNORED's reason. `attributes` makes their attributes from the text, if any; `word`
// names the text in the error of a misused marking.
#define RFE_MARK_TEXTED_ALONE(attributes, word, marking, written, name) \
    RFE_REGISTER_MARKED(name, #name, attributes(), marking, written, ())
#define RFE_MARK_TEXTED_WITH_TEXT(attributes, word, marking, written, name, text) \
    RFE_REGISTER_MARKED(name, #name, attributes(text), marking, written, ())
#define RFE_MARK_TEXTED_IN_GROUP(attributes, word, marking, written, group, name, text)          \
    RFE_REGISTER_MARKED(group##_##name##_rfe_test, #group "::" #name, attributes(text), marking, \
                        written, ())
#define RFE_MARK_TEXTED_MISUSED(attributes, word, marking, written, ...) \
    RFE_MARKING_MISUSED(marking, "(name), (name, \"" word "\") or (group, name, \"" word "\")")
#define RFE_MARK_TEXTED(attributes, word, marking, written, ...)                      \
    RFE_PICK_BY_COUNT(__VA_ARGS__, RFE_MARK_TEXTED_MISUSED, RFE_MARK_TEXTED_IN_GROUP, \
                      RFE_MARK_TEXTED_WITH_TEXT, RFE_MARK_TEXTED_ALONE, )             \
    (attributes, word, marking, written, __VA_ARGS__)
#define RFE_MARK_TEST_SHOULD_FAIL(marking, written, ...) \
    RFE_MARK_TEXTED(::run_front_end::should_fail, "text", marking, written, __VA_ARGS__)
#define RFE_MARK_TEST_IGNORED(marking, written, ...) \
    RFE_MARK_TEXTED(::run_front_end::ignored, "why", marking, written, __VA_ARGS__)

#define RFE_MARK_BENCH_ALONE(marking, written, name)                                  \
    RFE_REGISTER_MARKED(name, #name, ::run_front_end::plain_test(), marking, written, \
                        (::run_front_end::Bencher & bencher))
#define RFE_MARK_BENCH_IN_GROUP(marking, written, group, name)           \
    RFE_REGISTER_MARKED(group##_##name##_rfe_test, #group "::" #name,    \
                        ::run_front_end::plain_test(), marking, written, \
                        (::run_front_end::Bencher & bencher))
#define RFE_MARK_BENCH_MISUSED(marking, written, ...) \
    RFE_MARKING_MISUSED(marking, "(name) or (group, name)")
#define RFE_MARK_BENCH(marking, written, ...)                                      \
    RFE_PICK_BY_COUNT(__VA_ARGS__, RFE_MARK_BENCH_MISUSED, RFE_MARK_BENCH_MISUSED, \
                      RFE_MARK_BENCH_IN_GROUP, RFE_MARK_BENCH_ALONE, )             \
    (marking, written, __VA_ARGS__)

// A fixture test: the body is a member of a class derived from the fixture, so it reaches
// the fixture's members; run_fixture_test makes the object, calls its set-up, the body and its
// tear-down, and destroys it. The set-up and tear-down are reached through generic lambdas
// written in the derived class, so protected members are found too.
#define RFE_MARK_TEST_F(marking, written, fixture, name)                               \
    struct fixture##_##name##_rfe_fixture final : fixture {                            \
        void rfe_test_body();                                                          \
        static void rfe_run() {                                                        \
            ::run_front_end::detail::run_fixture_test<fixture##_##name##_rfe_fixture>( \
                [](auto& self) { RFE_FIXTURE_CALL(self, SetUp, set_up); },             \
                [](auto& self) { RFE_FIXTURE_CALL(self, TearDown, tear_down); });      \
        }                                                                              \
    };                                                                                 \
    RFE_REGISTER_MARKED(fixture##_##name##_rfe_test, #fixture "::" #name,              \
                        ::run_front_end::plain_test(), marking, written, ()) {         \
        fixture##_##name##_rfe_fixture::rfe_run();                                     \
    }                                                                                  \
    void fixture##_##name##_rfe_fixture::rfe_test_body()

// Calls a fixture's member by the name GoogleTest users write or by this project's, whichever
// it has; a fixture with both is an error, since one of them would be left out.
#define RFE_FIXTURE_CALL(self, upper, lower)                                             \
    if constexpr (                                                                       \
        requires { self.upper(); } && requires { self.lower(); }) {                      \
        static_assert(::run_front_end::detail::kMarkingMisused<decltype(self)>,          \
                      "a fixture has " #upper "() or " #lower "(), not both: keep one"); \
    } else if constexpr (requires { self.upper(); }) {                                   \
        self.upper();                                                                    \
    } else if constexpr (requires { self.lower(); }) {                                   \
        self.lower();                                                                    \
    }

// A test for each row: the rows are a static array, the body a function of one row, and each
// row's runner an instance of run_row for its index.
#define RFE_MARK_TEST_ROWS(marking, written, name, Row, ...)                            \
    RFE_DECLARE_TEST(name##_rfe_rows, ::run_front_end::plain_test(), marking, written); \
    static const Row name##_rfe_rows[] = __VA_ARGS__;                                   \
    static void name##_rfe_row_body(const Row& row);                                    \
    [[maybe_unused]] static const bool name##_rfe_rows_registered =                     \
        ::run_front_end::detail::register_rows<name##_rfe_rows, &name##_rfe_row_body>(  \
            #name, name##_rfe_rows_attributes, name##_rfe_rows_place,                   \
            ::std::make_index_sequence<::std::size(name##_rfe_rows)>());                \
    static void name##_rfe_row_body([[maybe_unused]] const Row& row)

#define RFE_TEST(...) RFE_MARK_TEST("RFE_TEST", #__VA_ARGS__, __VA_ARGS__)
#define RFE_TEST_SHOULD_FAIL(...) \
    RFE_MARK_TEST_SHOULD_FAIL("RFE_TEST_SHOULD_FAIL", #__VA_ARGS__, __VA_ARGS__)
#define RFE_TEST_IGNORED(...) RFE_MARK_TEST_IGNORED("RFE_TEST_IGNORED", #__VA_ARGS__, __VA_ARGS__)
#define RFE_BENCH(...) RFE_MARK_BENCH("RFE_BENCH", #__VA_ARGS__, __VA_ARGS__)
#define RFE_TEST_F(fixture, name) RFE_MARK_TEST_F("RFE_TEST_F", #fixture ", " #name, fixture, name)
#define RFE_TEST_ROWS(name, Row, ...) \
    RFE_MARK_TEST_ROWS("RFE_TEST_ROWS", #name ", " #Row ", " #__VA_ARGS__, name, Row, __VA_ARGS__)

// The calling file's path as reports write it (the system's separators), for a table that
// gives places by hand: REGISTERED_TEST(name, kind, RFE_SOURCE_PATH, line, column).
#define RFE_SOURCE_PATH \
    ::run_front_end::detail::kPathOf<::run_front_end::MarkedPlace{__FILE__, 0, 0}>

// A table entry for a test declared with one of the one-name markings above, whose name
// stands at `line`:`column` of `source_path`.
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
#define TEST(...) RFE_MARK_TEST("TEST", #__VA_ARGS__, __VA_ARGS__)
#define TEST_SHOULD_FAIL(...) \
    RFE_MARK_TEST_SHOULD_FAIL("TEST_SHOULD_FAIL", #__VA_ARGS__, __VA_ARGS__)
#define TEST_IGNORED(...) RFE_MARK_TEST_IGNORED("TEST_IGNORED", #__VA_ARGS__, __VA_ARGS__)
#define BENCH(...) RFE_MARK_BENCH("BENCH", #__VA_ARGS__, __VA_ARGS__)
#define TEST_F(fixture, name) RFE_MARK_TEST_F("TEST_F", #fixture ", " #name, fixture, name)
#define TEST_ROWS(name, Row, ...) \
    RFE_MARK_TEST_ROWS("TEST_ROWS", #name ", " #Row ", " #__VA_ARGS__, name, Row, __VA_ARGS__)
#define REGISTERED_TEST(name, kind, source_path, line, column) \
    RFE_REGISTERED_TEST(name, kind, source_path, line, column)
#define DECLARED_TEST(...) RFE_DECLARED_TEST(__VA_ARGS__)
#endif
