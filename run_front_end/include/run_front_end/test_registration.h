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
//   TEST_ROWS(name, Row, rows) { ... }     ... with the rows of any expression that yields a
//                                          range of Row (an array, a function's vector,
//                                          run_front_end::range or ::product: row_values.h),
//                                          made once while the program starts; a row that
//                                          names itself names its test name::<row name>
//                                          (test_rows.h)
//   TEST_ROWS((group, name), Row, rows)    ... named group::name::0, ...
//   TEST_TYPES(name, (Type, ...)) { ... TestType ... }
//                                          one test a type, named name<int>, ... (the type's
//                                          name as type_names.h makes it); the body is a
//                                          template whose type parameter is TestType
//   TEST_TYPES(group, name, (Type, ...))   ... named group::name<int>, ...
//   TEST_TYPES_F(FixtureTemplate, name, (Type, ...)) { ... }
//                                          named FixtureTemplate::name<int>, ...: as TEST_F
//                                          with the fixture FixtureTemplate<TestType>, whose
//                                          members the body reaches through `this->`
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
#include <vector>

#include "run_front_end/bencher.h"
#include "run_front_end/render_debug.h"
#include "run_front_end/row_values.h"
#include "run_front_end/sections.h"
#include "run_front_end/skip.h"
#include "run_front_end/source_location.h"
#include "run_front_end/suite_steps.h"
#include "run_front_end/test_descriptor.h"
#include "run_front_end/test_rows.h"
#include "run_front_end/type_names.h"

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
// Notes an error of a marking met while registering (the first one is kept): the program
// stops with it at start-up.
void note_start_up_error(std::string text);

// Registers the test of a marking.
template <auto Body, std::size_t N>
bool register_marking(std::string_view name, const TestAttributes& attributes,
                      const MarkedPlace<N>& place) {
    return register_marked_test(registered_test(name, attributes, runner_of<Body>(), TestKind::Unit,
                                                place.path(), place.line, place.column));
}

// The runner of one row, handed the row: notes its values for failure messages, then runs
// the body on it.
template <typename Row, void (*Body)(const Row&)>
RunnerOutcome run_row(const void* argument) {
    const Row& row = *static_cast<const Row*>(argument);
    if constexpr (renderable<Row>)
        note_row_values(render_debug(row));
    Body(row);
    return check_termination(0);
}

// "{path}:{line}:{column}", as start-up errors name a marked place.
template <std::size_t N>
std::string place_text(const MarkedPlace<N>& place) {
    return std::string(place.path()) + ":" + std::to_string(place.line) + ":" +
           std::to_string(place.column);
}

// Makes a row test's rows into `rows` (the marking's static vector, which outlives the run)
// and registers a test for each. Rows that cannot be made, or row names that repeat, register
// nothing and stop the program at start-up.
template <typename Row, void (*Body)(const Row&), typename MakeRows, std::size_t N>
bool register_rows(std::vector<Row>& rows, MakeRows make_rows, std::string_view name,
                   const TestAttributes& attributes, const MarkedPlace<N>& place) {
    try {
        rows = make_rows();
    } catch (...) {
        const std::exception_ptr thrown = std::current_exception();
        std::string why = "it threw";
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception& error) {
            why += std::string(": ") + error.what();
        } catch (...) {
        }
        note_start_up_error("the rows of the test `" + std::string(name) + "` marked at " +
                            place_text(place) + " could not be made: " + why);
        return false;
    }
    const std::vector<std::string> names = row_names(rows);
    if (std::optional<std::string> error = row_name_error(name, names, place_text(place))) {
        note_start_up_error(std::move(*error));
        return false;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TestDescriptor test =
            registered_test(keep_name(std::string(name) + "::" + names[i]), attributes,
                            TestRunner::with_argument(&run_row<Row, Body>, &rows[i]),
                            TestKind::Unit, place.path(), place.line, place.column);
        test.end_col = place.column + static_cast<std::uint32_t>(name.size());
        register_marked_test(test);
    }
    return true;
}

// The types of a TEST_TYPES marking.
template <typename... Types>
struct TypeList {
    static constexpr std::size_t size = sizeof...(Types);
};

// Registers a test for each type, named "{name}<{type}>", whose runner is the marking's body
// for that type (`Holder::body<Type>`).
template <typename Holder, std::size_t N, typename... Types>
bool register_types(TypeList<Types...>, std::string_view name, const TestAttributes& attributes,
                    const MarkedPlace<N>& place) {
    (register_marked_test([&] {
         TestDescriptor test =
             registered_test(keep_name(std::string(name) + "<" + type_name<Types>() + ">"),
                             attributes, TestRunner{&run_body<&Holder::template body<Types>>},
                             TestKind::Unit, place.path(), place.line, place.column);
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
// RFE_BENCH, RFE_TEST_F, RFE_TEST_ROWS, RFE_TEST_TYPES, RFE_TEST_TYPES_F, RFE_REGISTERED_TEST,
// RFE_DECLARED_TEST) and a short
// one without the prefix. A suite that also includes another library with a TEST macro
// defines RFE_NO_SHORT_MACROS before including this header and uses the prefixed forms.

// Each marking records its place: the file, and the line and column of the name, which
// follows the marking's "(". `id` names the marking's function and constants; `marking` is
// the marking as written, `written` its arguments as written.
#define RFE_DECLARE_TEST(id, attributes, marking, written) \
    RFE_DECLARE_TEST_AFTER(id, attributes, marking, written, 0)
// The same for a name that stands `skipped` characters after the marking's "(" (after the
// "(" of a group in parentheses).
#define RFE_DECLARE_TEST_AFTER(id, attributes, marking, written, skipped)          \
    constexpr ::run_front_end::TestAttributes id##_attributes = attributes;        \
    constexpr ::run_front_end::MarkedPlace id##_place {                            \
        __FILE__, ::run_front_end::SourcePlace::current().line(),                  \
            ::run_front_end::detail::marked_name_column(                           \
                ::run_front_end::SourcePlace::current().column(), sizeof(marking), \
                sizeof(written)) +                                                 \
                skipped                                                            \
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
// the fixture's members; its rfe_run (RFE_FIXTURE_RUN) makes the object, calls its set-up, the
// body and its tear-down, and destroys it.
#define RFE_MARK_TEST_F(marking, written, fixture, name)                       \
    struct fixture##_##name##_rfe_fixture final : fixture {                    \
        void rfe_test_body();                                                  \
        RFE_FIXTURE_RUN(fixture##_##name##_rfe_fixture)                        \
    };                                                                         \
    RFE_REGISTER_MARKED(fixture##_##name##_rfe_test, #fixture "::" #name,      \
                        ::run_front_end::plain_test(), marking, written, ()) { \
        fixture##_##name##_rfe_fixture::rfe_run();                             \
    }                                                                          \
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

// The member of a fixture test's class that runs it: makes the object (`derived`), calls the
// set-up, the body and the tear-down. Generic lambdas written in the derived class reach the
// fixture's protected steps too.
#define RFE_FIXTURE_RUN(derived)                                              \
    static void rfe_run() {                                                   \
        ::run_front_end::detail::run_fixture_test<derived>(                   \
            [](auto& self) { RFE_FIXTURE_SET_UP(self); },                     \
            [](auto& self) { RFE_FIXTURE_CALL(self, TearDown, tear_down); }); \
    }

// A fixture's set-up. A fixture that keeps GoogleTest's steps for a whole suite does not
// compile: nothing would call them.
#define RFE_FIXTURE_SET_UP(self)                                                         \
    static_assert(                                                                       \
        !requires { self.SetUpTestSuite(); } && !requires { self.TearDownTestSuite(); }, \
        "TEST_F does not call SetUpTestSuite() or TearDownTestSuite(): move them "       \
        "into SUITE_SET_UP and SUITE_TEAR_DOWN");                                        \
    RFE_FIXTURE_CALL(self, SetUp, set_up)

// Whether a macro argument is written in parentheses: 1 or 0. A parenthesised argument calls
// the probe, whose comma moves the 1 into second place.
#define RFE_IS_PARENTHESISED(argument) RFE_SECOND_OF(RFE_PARENTHESES_PROBE argument, 0, )
#define RFE_PARENTHESES_PROBE(...) ~, 1
#define RFE_SECOND_OF(...) RFE_SECOND_OF_EXPANDED(__VA_ARGS__)
#define RFE_SECOND_OF_EXPANDED(first, second, ...) second
#define RFE_CONCAT(first, second) RFE_CONCAT_EXPANDED(first, second)
#define RFE_CONCAT_EXPANDED(first, second) first##second
#define RFE_UNPARENTHESISED(...) __VA_ARGS__
// Calls `macro` with `arguments` (in parentheses) after expanding them, so that an argument
// that expands to several is split.
#define RFE_CALL(macro, arguments) macro arguments

// A test for each row: the rows are made once, into a static vector, by the expression the
// marking was given; the body is a function of one row, each row's runner run_row handed its
// row. The name is `name`, or `(group, name)`.
#define RFE_MARK_TEST_ROWS(marking, written, name, Row, ...)            \
    RFE_CONCAT(RFE_MARK_TEST_ROWS_GROUPED_, RFE_IS_PARENTHESISED(name)) \
    (marking, written, name, Row, __VA_ARGS__)
#define RFE_MARK_TEST_ROWS_GROUPED_0(marking, written, name, Row, ...) \
    RFE_MARK_TEST_ROWS_AS(marking, written, 0, name, #name, Row, __VA_ARGS__)
#define RFE_MARK_TEST_ROWS_GROUPED_1(marking, written, group_and_name, Row, ...) \
    RFE_CALL(RFE_MARK_TEST_ROWS_IN_GROUP,                                        \
             (marking, written, RFE_UNPARENTHESISED group_and_name, Row, __VA_ARGS__))
#define RFE_MARK_TEST_ROWS_IN_GROUP(marking, written, group, name, Row, ...) \
    RFE_MARK_TEST_ROWS_AS(marking, written, 1, group##_##name, #group "::" #name, Row, __VA_ARGS__)
#define RFE_MARK_TEST_ROWS_AS(marking, written, skipped, id, name_text, Row, ...)             \
    RFE_DECLARE_TEST_AFTER(id##_rfe_rows, ::run_front_end::plain_test(), marking, written,    \
                           skipped);                                                          \
    static_assert(decltype(::run_front_end::detail::rows_accepted<Row>(__VA_ARGS__))::value,  \
                  marking                                                                     \
                  " takes (name, Row, rows) or ((group, name), Row, rows): rows is one "      \
                  "{braced list} of Row or one expression that yields a range of Row");       \
    static ::std::vector<Row> id##_rfe_rows;                                                  \
    static void id##_rfe_row_body(const Row& row);                                            \
    [[maybe_unused]] static const bool id##_rfe_rows_registered =                             \
        ::run_front_end::detail::register_rows<Row, &id##_rfe_row_body>(                      \
            id##_rfe_rows, [] { return ::run_front_end::detail::rows_of<Row>(__VA_ARGS__); }, \
            name_text, id##_rfe_rows_attributes, id##_rfe_rows_place);                        \
    static void id##_rfe_row_body([[maybe_unused]] const Row& row)

// A test for each type: the body is a static member template of a class made for the
// marking, whose type parameter is TestType; each type's runner runs its instance.
#define RFE_MARK_TEST_TYPES(marking, written, ...)                                              \
    RFE_PICK_BY_COUNT_OF_EIGHT(                                                                 \
        __VA_ARGS__, RFE_MARK_TEST_TYPES_MISUSED, RFE_MARK_TEST_TYPES_MISUSED,                  \
        RFE_MARK_TEST_TYPES_MISUSED, RFE_MARK_TEST_TYPES_MISUSED, RFE_MARK_TEST_TYPES_MISUSED,  \
        RFE_MARK_TEST_TYPES_IN_GROUP, RFE_MARK_TEST_TYPES_ALONE, RFE_MARK_TEST_TYPES_MISUSED, ) \
    (marking, written, __VA_ARGS__)
// Picks the form of a marking by the number of its arguments (up to eight), for the markings
// whose type list, written without its parentheses, would count as several.
#define RFE_PICK_BY_COUNT_OF_EIGHT(a1, a2, a3, a4, a5, a6, a7, a8, chosen, ...) chosen
#define RFE_MARK_TEST_TYPES_MISUSED(marking, written, ...) \
    RFE_MARKING_MISUSED(marking, "(name, (Type, ...)) or (group, name, (Type, ...))")
#define RFE_MARK_TEST_TYPES_ALONE(marking, written, name, types) \
    RFE_MARK_TEST_TYPES_LISTED(marking, written, name, #name, types)
#define RFE_MARK_TEST_TYPES_IN_GROUP(marking, written, group, name, types) \
    RFE_MARK_TEST_TYPES_LISTED(marking, written, group##_##name, #group "::" #name, types)
#define RFE_MARK_TEST_TYPES_LISTED(marking, written, id, name_text, types) \
    RFE_CONCAT(RFE_MARK_TEST_TYPES_LISTED_, RFE_IS_PARENTHESISED(types))   \
    (marking, written, id, name_text, types)
#define RFE_MARK_TEST_TYPES_LISTED_0(marking, written, id, name_text, types)      \
    RFE_MARKING_MISUSED(marking,                                                  \
                        "(name, (Type, ...)) or (group, name, (Type, ...)): the " \
                        "types in parentheses")
#define RFE_MARK_TEST_TYPES_LISTED_1(marking, written, id, name_text, types) \
    struct id##_rfe_types {                                                  \
        template <typename TestType>                                         \
        static void body();                                                  \
    };                                                                       \
    RFE_REGISTER_TYPES(marking, written, id, name_text, types);              \
    template <typename TestType>                                             \
    void id##_rfe_types::body()

// Registers the types' tests of the marking whose class `id##_rfe_types` holds the body.
#define RFE_REGISTER_TYPES(marking, written, id, name_text, types)                        \
    static_assert(::run_front_end::detail::TypeList<RFE_UNPARENTHESISED types>::size > 0, \
                  marking " takes at least one type in its list: (Type, ...)");           \
    RFE_DECLARE_TEST(id##_rfe_types, ::run_front_end::plain_test(), marking, written);    \
    [[maybe_unused]] static const bool id##_rfe_types_registered =                        \
        ::run_front_end::detail::register_types<id##_rfe_types>(                          \
            ::run_front_end::detail::TypeList<RFE_UNPARENTHESISED types>(), name_text,    \
            id##_rfe_types_attributes, id##_rfe_types_place)

// A fixture test for each type: as TEST_F, with a class template derived from the fixture
// template for each type, run by run_fixture_test with its set-up and tear-down.
#define RFE_MARK_TEST_TYPES_F(marking, written, ...)                                         \
    RFE_PICK_BY_COUNT_OF_EIGHT(__VA_ARGS__, RFE_MARK_TEST_TYPES_F_MISUSED,                   \
                               RFE_MARK_TEST_TYPES_F_MISUSED, RFE_MARK_TEST_TYPES_F_MISUSED, \
                               RFE_MARK_TEST_TYPES_F_MISUSED, RFE_MARK_TEST_TYPES_F_MISUSED, \
                               RFE_MARK_TEST_TYPES_F_CHECKED, RFE_MARK_TEST_TYPES_F_MISUSED, \
                               RFE_MARK_TEST_TYPES_F_MISUSED, )                              \
    (marking, written, __VA_ARGS__)
#define RFE_MARK_TEST_TYPES_F_MISUSED(marking, written, ...) \
    RFE_MARK_TEST_TYPES_F_LISTED_0(marking, written, , , )
#define RFE_MARK_TEST_TYPES_F_CHECKED(marking, written, fixture, name, types) \
    RFE_CONCAT(RFE_MARK_TEST_TYPES_F_LISTED_, RFE_IS_PARENTHESISED(types))    \
    (marking, written, fixture, name, types)
#define RFE_MARK_TEST_TYPES_F_LISTED_0(marking, written, fixture, name, types) \
    RFE_MARKING_MISUSED(marking,                                               \
                        "(FixtureTemplate, name, (Type, ...)): the types in "  \
                        "parentheses")
#define RFE_MARK_TEST_TYPES_F_LISTED_1(marking, written, fixture, name, types)          \
    template <typename TestType>                                                        \
    struct fixture##_##name##_rfe_fixture final : fixture<TestType> {                   \
        void rfe_test_body();                                                           \
        RFE_FIXTURE_RUN(fixture##_##name##_rfe_fixture)                                 \
    };                                                                                  \
    struct fixture##_##name##_rfe_types {                                               \
        template <typename TestType>                                                    \
        static void body() {                                                            \
            fixture##_##name##_rfe_fixture<TestType>::rfe_run();                        \
        }                                                                               \
    };                                                                                  \
    RFE_REGISTER_TYPES(marking, written, fixture##_##name, #fixture "::" #name, types); \
    template <typename TestType>                                                        \
    void fixture##_##name##_rfe_fixture<TestType>::rfe_test_body()

#define RFE_TEST(...) RFE_MARK_TEST("RFE_TEST", #__VA_ARGS__, __VA_ARGS__)
#define RFE_TEST_SHOULD_FAIL(...) \
    RFE_MARK_TEST_SHOULD_FAIL("RFE_TEST_SHOULD_FAIL", #__VA_ARGS__, __VA_ARGS__)
#define RFE_TEST_IGNORED(...) RFE_MARK_TEST_IGNORED("RFE_TEST_IGNORED", #__VA_ARGS__, __VA_ARGS__)
#define RFE_BENCH(...) RFE_MARK_BENCH("RFE_BENCH", #__VA_ARGS__, __VA_ARGS__)
#define RFE_TEST_F(fixture, name) RFE_MARK_TEST_F("RFE_TEST_F", #fixture ", " #name, fixture, name)
#define RFE_TEST_ROWS(name, Row, ...) \
    RFE_MARK_TEST_ROWS("RFE_TEST_ROWS", #name ", " #Row ", " #__VA_ARGS__, name, Row, __VA_ARGS__)
#define RFE_TEST_TYPES(...) RFE_MARK_TEST_TYPES("RFE_TEST_TYPES", #__VA_ARGS__, __VA_ARGS__)
#define RFE_TEST_TYPES_F(...) RFE_MARK_TEST_TYPES_F("RFE_TEST_TYPES_F", #__VA_ARGS__, __VA_ARGS__)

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
#define TEST_TYPES(...) RFE_MARK_TEST_TYPES("TEST_TYPES", #__VA_ARGS__, __VA_ARGS__)
#define TEST_TYPES_F(...) RFE_MARK_TEST_TYPES_F("TEST_TYPES_F", #__VA_ARGS__, __VA_ARGS__)
#define REGISTERED_TEST(name, kind, source_path, line, column) \
    RFE_REGISTERED_TEST(name, kind, source_path, line, column)
#define DECLARED_TEST(...) RFE_DECLARED_TEST(__VA_ARGS__)
#endif
