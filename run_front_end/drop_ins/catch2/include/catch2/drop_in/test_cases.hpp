/*
 * Turns test-case macros into functions plus namespace-scope booleans whose initialisers register
 * those functions, and section macros into the run front end's section visits. A public macro
 * makes a unique id and passes it on, with its own name and its arguments as text, to an
 * RFE_CATCH2_ macro that declares the body, records its place and registers a runner. The runner
 * is an instance of run_test_case, which brackets the body with the start and end steps. Template
 * tests go through one of three helpers that register one runner for each type and build its name.
 * Each test-case macro ends in an open function header, so the braces the suite writes next become
 * the body.
 */
#pragma once

// Test cases. A test's name is its text as written ("adds two numbers"), whatever its tags;
// a template test's names add " - " and the type as written. Tags mark hidden tests ([.],
// [.tag], [!hide]: ignored, run with --ignored or --include-ignored), [!shouldfail] (passes
// only when it fails) and [!mayfail] (ignored, with that reason: run with --include-ignored
// its failures show and count). Other tags are accepted and have no effect.
// Sections map onto the run front end's: each leaf is a pass of the test's body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catch2/drop_in/prelude.hpp"

namespace Catch::Detail {

// A test case's text and tags, each of which may be left out.
struct NameAndTags {
    // Both parameters have defaults because the macros build this from whatever arguments they
    // were given: TEST_CASE() leaves name and tags empty, and TEST_CASE("adds") leaves only tags
    // empty.
    constexpr NameAndTags(std::string_view name_text = {}, std::string_view tag_text = {})
        : name(name_text), tags(tag_text) {}
    // These are views that own no text, so the characters passed in must outlive this object.
    std::string_view name;
    std::string_view tags;
};

// Registers a test case; `column` is its name's place.
bool register_test_case(NameAndTags name_and_tags, ::run_front_end::TestRunner runner,
                        std::string_view path, std::uint32_t line, std::uint32_t column);
// The same for a name made at registration.
bool register_test_case(std::string name, std::string_view tags, ::run_front_end::TestRunner runner,
                        std::string_view path, std::uint32_t line, std::uint32_t column);
// What every test case does at its start and end: fresh context and random draws.
void begin_test_case();
void end_test_case();

// Body is a template argument rather than a parameter, so each test gets its own plain function
// whose address fits a TestRunner, with no state to carry along.
template <void (*Body)()>
::run_front_end::RunnerOutcome run_test_case() {
    // The start step must come before the body, which would otherwise run with the context and
    // random draws of an earlier test. A fixture made by the method macros is built and destroyed
    // inside Body, so its constructor and destructor both run between the two steps.
    begin_test_case();
    Body();
    end_test_case();
    // Body returns void, so the outcome is made from a fixed 0 and not from anything the body
    // hands back.
    return ::run_front_end::check_termination(0);
}

// MarkedPlace is a template on N, so this thin layer deduces N and unpacks the place for the
// non-template register_test_case.
template <std::size_t N>
bool register_at(NameAndTags name_and_tags, ::run_front_end::TestRunner runner,
                 const ::run_front_end::MarkedPlace<N>& place) {
    return register_test_case(name_and_tags, runner, place.path(), place.line, place.column);
}

// The types of a template test as written, each as its test's name ends; a list in
// parentheses is taken without them.
std::vector<std::string> written_types(std::string_view written);

// Holder and Types are given explicitly by the macro and N is deduced from `place`. Holder is a
// struct with a static member template `body`, because a function template cannot itself be passed
// as a template argument.
template <typename Holder, typename... Types, std::size_t N>
bool register_templates(NameAndTags name_and_tags, std::string_view written,
                        const ::run_front_end::MarkedPlace<N>& place) {
    // The compiler supplies the types but not their spelling, so the names come from the macro's
    // stringised list and are matched to Types by position.
    const std::vector<std::string> names = written_types(written);
    // The comma fold runs left to right, so `index` moves in step with Types. For the name "sizes"
    // and the types int, long it registers "sizes - int" and then "sizes - long". When there are
    // fewer names than types, the remaining tests end in "?" and `index` stays put.
    std::size_t index = 0;
    (register_test_case(std::string(name_and_tags.name) + " - " +
                            (index < names.size() ? names[index++] : std::string("?")),
                        name_and_tags.tags,
                        ::run_front_end::TestRunner{&run_test_case<&Holder::template body<Types>>},
                        place.path(), place.line, place.column),
     ...);
    // The value carries no result of the registrations. It only gives the macro's static boolean
    // something to be initialised with, which is what makes this function run.
    return true;
}

// Left undefined on purpose of matching: a List that is not a class template over types alone
// finds no specialisation below and stops at compile time as an incomplete type.
template <typename List>
struct ListedTypes;
// Takes the element types out of any such list, for example int and long out of std::tuple<int,
// long>, also when the list is named through an alias.
template <template <typename...> class List, typename... Types>
struct ListedTypes<List<Types...>> {
    // The macro sees only the list's name and not its elements, so the tests are told apart by
    // position instead of by type.
    template <typename Holder, std::size_t N>
    static bool register_all(NameAndTags name_and_tags, std::string_view list_name,
                             const ::run_front_end::MarkedPlace<N>& place) {
        // Counts from zero in list order: "sizes" with a list MyTypes of two types gives "sizes -
        // MyTypes - 0" and "sizes - MyTypes - 1". Reordering the list therefore changes which type
        // a given test name stands for. An empty list registers nothing.
        std::size_t index = 0;
        (register_test_case(
             std::string(name_and_tags.name) + " - " + std::string(list_name) + " - " +
                 std::to_string(index++),
             name_and_tags.tags,
             ::run_front_end::TestRunner{&run_test_case<&Holder::template body<Types>>},
             place.path(), place.line, place.column),
         ...);
        return true;
    }
};

// The templates of a TEMPLATE_PRODUCT_TEST_CASE.
template <template <typename...> class... Templates>
struct TemplateList {};

// Registers "{base}<{type}>" for each type, the test of `Template<Type>`.
template <typename Holder, template <typename...> class Template, typename... Types, std::size_t N>
void register_instances(::run_front_end::detail::TypeList<Types...>, const std::string& base,
                        const std::vector<std::string>& type_names, std::string_view tags,
                        const ::run_front_end::MarkedPlace<N>& place) {
    // `type_names` is read in step with Types, so both must be in the same order. With the base
    // "sizes - std::vector" and the type int, the test is "sizes - std::vector<int>" and its body
    // gets std::vector<int> as TestType.
    std::size_t index = 0;
    (register_test_case(
         base + "<" + type_names[index++] + ">", tags,
         ::run_front_end::TestRunner{&run_test_case<&Holder::template body<Template<Types>>>},
         place.path(), place.line, place.column),
     ...);
}

// One test for each template and type: "{name} - {template}<{type}>".
template <typename Holder, template <typename...> class... Templates, typename... Types,
          std::size_t N>
bool register_product(TemplateList<Templates...>, ::run_front_end::detail::TypeList<Types...> types,
                      NameAndTags name_and_tags, std::string_view written_templates,
                      std::string_view written_type_list,
                      const ::run_front_end::MarkedPlace<N>& place) {
    // Both texts come from the macro with their parentheses still on, such as "(std::vector,
    // std::list)", and written_types takes those off.
    const std::vector<std::string> template_names = written_types(written_templates);
    const std::vector<std::string> type_names = written_types(written_type_list);
    // The outer fold goes over the templates and register_instances over the types, so all types
    // of one template come before the next template. Templates (A, B) with types (int, long) give
    // four tests for the name "n": "n - A<int>", "n - A<long>", "n - B<int>", "n - B<long>".
    std::size_t index = 0;
    (register_instances<Holder, Templates>(
         types, std::string(name_and_tags.name) + " - " + template_names[index++], type_names,
         name_and_tags.tags, place),
     ...);
    return true;
}

// The text of a section: its name (a description after it is not shown).
inline std::string_view section_text(std::string_view name, std::string_view = {}) {
    // The unnamed second parameter is there so that a SECTION with a description still compiles.
    return name;
}

}  // namespace Catch::Detail

// Calls `macro` with its arguments expanded first, so that a made name is one name.
#define RFE_CATCH2_CALL(macro, ...) macro(__VA_ARGS__)

// Defines a compile-time constant, so the place is ready before any registration runs. `marking`
// must be the public macro's name exactly as the suite writes it, since the column is worked out
// from its size: sizeof("TEST_CASE") is 10, nine characters and the terminating null. The caller
// adds the closing semicolon.
#define RFE_CATCH2_PLACE_OF(id, marking, written)                                  \
    constexpr ::run_front_end::MarkedPlace id##_place {                            \
        __FILE__, ::run_front_end::SourcePlace::current().line(),                  \
            ::run_front_end::detail::marked_name_column(                           \
                ::run_front_end::SourcePlace::current().column(), sizeof(marking), \
                sizeof(written))                                                   \
    }

// The function is declared first because the registration takes its address before the body has
// been seen. Nothing reads the boolean, hence maybe_unused; it exists for the call in its
// initialiser. The variadic arguments are the name and tags, either of which may be absent.
#define RFE_CATCH2_TEST_CASE(id, marking, written, ...)                                 \
    static void id();                                                                   \
    RFE_CATCH2_PLACE_OF(id, marking, written);                                          \
    [[maybe_unused]] static const bool id##_registered = ::Catch::Detail::register_at(  \
        ::Catch::Detail::NameAndTags{__VA_ARGS__},                                      \
        ::run_front_end::TestRunner{&::Catch::Detail::run_test_case<&id>}, id##_place); \
    static void id()

// The body becomes a member of a struct derived from Fixture, so it can use the fixture's public
// and protected members by name. The function `id` builds a new fixture on each call, so no
// fixture state passes from one call to the next, and Fixture must be default-constructible. The
// unnamed namespace keeps the struct local to its translation unit.
#define RFE_CATCH2_TEST_CASE_METHOD(id, marking, written, Fixture, ...)                 \
    namespace {                                                                         \
    struct id##_fixture : Fixture {                                                     \
        void rfe_test_body();                                                           \
    };                                                                                  \
    }                                                                                   \
    static void id() {                                                                  \
        id##_fixture fixture;                                                           \
        fixture.rfe_test_body();                                                        \
    }                                                                                   \
    RFE_CATCH2_PLACE_OF(id, marking, written);                                          \
    [[maybe_unused]] static const bool id##_registered = ::Catch::Detail::register_at(  \
        ::Catch::Detail::NameAndTags{__VA_ARGS__},                                      \
        ::run_front_end::TestRunner{&::Catch::Detail::run_test_case<&id>}, id##_place); \
    void id##_fixture::rfe_test_body()

// The struct serves as the Holder of register_templates. `body` is declared before the
// registration that instantiates it and defined by the braces after the macro, where the current
// type is called TestType. Here `name` and `tags` are separate parameters, so both must be given.
#define RFE_CATCH2_TEMPLATE_TEST_CASE(id, marking, written, name, tags, ...)     \
    struct id##_types {                                                          \
        template <typename TestType>                                             \
        static void body();                                                      \
    };                                                                           \
    RFE_CATCH2_PLACE_OF(id, marking, written);                                   \
    [[maybe_unused]] static const bool id##_registered =                         \
        ::Catch::Detail::register_templates<id##_types, __VA_ARGS__>(            \
            ::Catch::Detail::NameAndTags{name, tags}, #__VA_ARGS__, id##_place); \
    template <typename TestType>                                                 \
    void id##_types::body()

// Fixture is a class template here and is instantiated with the type under test. Since that base
// depends on TestType, the body has to reach inherited members through `this->` or a using
// declaration. The extra struct wraps the fixture's construction in a static `body`, the shape
// that register_templates expects.
#define RFE_CATCH2_TEMPLATE_TEST_CASE_METHOD(id, marking, written, Fixture, name, tags, ...) \
    template <typename TestType>                                                             \
    struct id##_fixture : Fixture<TestType> {                                                \
        void rfe_test_body();                                                                \
    };                                                                                       \
    struct id##_types {                                                                      \
        template <typename TestType>                                                         \
        static void body() {                                                                 \
            id##_fixture<TestType> fixture;                                                  \
            fixture.rfe_test_body();                                                         \
        }                                                                                    \
    };                                                                                       \
    RFE_CATCH2_PLACE_OF(id, marking, written);                                               \
    [[maybe_unused]] static const bool id##_registered =                                     \
        ::Catch::Detail::register_templates<id##_types, __VA_ARGS__>(                        \
            ::Catch::Detail::NameAndTags{name, tags}, #__VA_ARGS__, id##_place);             \
    template <typename TestType>                                                             \
    void id##_fixture<TestType>::rfe_test_body()

// List is used twice: as a type, whose elements ListedTypes takes out, and as text, which becomes
// the middle part of each test's name.
#define RFE_CATCH2_TEMPLATE_LIST_TEST_CASE(id, marking, written, name, tags, List) \
    struct id##_types {                                                            \
        template <typename TestType>                                               \
        static void body();                                                        \
    };                                                                             \
    RFE_CATCH2_PLACE_OF(id, marking, written);                                     \
    [[maybe_unused]] static const bool id##_registered =                           \
        ::Catch::Detail::ListedTypes<List>::register_all<id##_types>(              \
            ::Catch::Detail::NameAndTags{name, tags}, #List, id##_place);          \
    template <typename TestType>                                                   \
    void id##_types::body()

// The templates and types each arrive in parentheses, which keep their commas inside a single
// macro argument. RFE_UNPARENTHESISED drops those to fill the two tag objects, which carry no data
// and exist so that register_product can deduce both packs.
#define RFE_CATCH2_TEMPLATE_PRODUCT_TEST_CASE(id, marking, written, name, tags, templates, types) \
    struct id##_types {                                                                           \
        template <typename TestType>                                                              \
        static void body();                                                                       \
    };                                                                                            \
    RFE_CATCH2_PLACE_OF(id, marking, written);                                                    \
    [[maybe_unused]] static const bool id##_registered =                                          \
        ::Catch::Detail::register_product<id##_types>(                                            \
            ::Catch::Detail::TemplateList<RFE_UNPARENTHESISED templates>(),                       \
            ::run_front_end::detail::TypeList<RFE_UNPARENTHESISED types>(),                       \
            ::Catch::Detail::NameAndTags{name, tags}, #templates, #types, id##_place);            \
    template <typename TestType>                                                                  \
    void id##_types::body()

// The arguments are turned into text here, before RFE_CATCH2_CALL expands them, so the column is
// worked out from what the suite wrote.
#define TEST_CASE(...)                                                                  \
    RFE_CATCH2_CALL(RFE_CATCH2_TEST_CASE, RFE_CATCH2_ID(rfe_catch2_test_), "TEST_CASE", \
                    #__VA_ARGS__, __VA_ARGS__)
// The text is put together again from its parts, so that TEST_CASE_METHOD(Db, "opens") yields `Db,
// "opens"` with the fixture counted in.
#define TEST_CASE_METHOD(Fixture, ...)                                            \
    RFE_CATCH2_CALL(RFE_CATCH2_TEST_CASE_METHOD, RFE_CATCH2_ID(rfe_catch2_test_), \
                    "TEST_CASE_METHOD", #Fixture ", " #__VA_ARGS__, Fixture, __VA_ARGS__)
// The prefix is joined to the name as adjacent string literals, so the first argument must be a
// literal: SCENARIO("adds") is named "Scenario: adds". The text for the column leaves the prefix
// out, as it is not in the source.
#define SCENARIO(...)                                                                  \
    RFE_CATCH2_CALL(RFE_CATCH2_TEST_CASE, RFE_CATCH2_ID(rfe_catch2_test_), "SCENARIO", \
                    #__VA_ARGS__, "Scenario: " __VA_ARGS__)
#define SCENARIO_METHOD(Fixture, ...)                                             \
    RFE_CATCH2_CALL(RFE_CATCH2_TEST_CASE_METHOD, RFE_CATCH2_ID(rfe_catch2_test_), \
                    "SCENARIO_METHOD", #Fixture ", " #__VA_ARGS__, Fixture,       \
                    "Scenario: " __VA_ARGS__)
#define TEMPLATE_TEST_CASE(name, tags, ...)                                               \
    RFE_CATCH2_CALL(RFE_CATCH2_TEMPLATE_TEST_CASE, RFE_CATCH2_ID(rfe_catch2_test_),       \
                    "TEMPLATE_TEST_CASE", #name ", " #tags ", " #__VA_ARGS__, name, tags, \
                    __VA_ARGS__)
#define TEMPLATE_TEST_CASE_METHOD(Fixture, name, tags, ...)                                        \
    RFE_CATCH2_CALL(RFE_CATCH2_TEMPLATE_TEST_CASE_METHOD, RFE_CATCH2_ID(rfe_catch2_test_),         \
                    "TEMPLATE_TEST_CASE_METHOD", #Fixture ", " #name ", " #tags ", " #__VA_ARGS__, \
                    Fixture, name, tags, __VA_ARGS__)
#define TEMPLATE_LIST_TEST_CASE(name, tags, List)                                        \
    RFE_CATCH2_CALL(RFE_CATCH2_TEMPLATE_LIST_TEST_CASE, RFE_CATCH2_ID(rfe_catch2_test_), \
                    "TEMPLATE_LIST_TEST_CASE", #name ", " #tags ", " #List, name, tags, List)
#define TEMPLATE_PRODUCT_TEST_CASE(name, tags, templates, types)                                \
    RFE_CATCH2_CALL(RFE_CATCH2_TEMPLATE_PRODUCT_TEST_CASE, RFE_CATCH2_ID(rfe_catch2_test_),     \
                    "TEMPLATE_PRODUCT_TEST_CASE", #name ", " #tags ", " #templates ", " #types, \
                    name, tags, templates, types)

// Takes a name as it stands, with an optional description; text built with << belongs in
// DYNAMIC_SECTION.
#define SECTION(...)                                      \
    RFE_SECTION_VISIT(RFE_CATCH2_ID(rfe_catch2_section_), \
                      ::Catch::Detail::section_text(__VA_ARGS__))
#define DYNAMIC_SECTION(...) \
    RFE_SECTION_VISIT(RFE_CATCH2_ID(rfe_catch2_section_), RFE_CATCH2_TEXT(__VA_ARGS__))
// Streams the prefix ahead of the arguments, so a step can be built from values: with n equal to
// 3, GIVEN("size " << n) becomes "Given: size 3".
#define RFE_CATCH2_STEP(prefix, ...) \
    RFE_SECTION_VISIT(RFE_CATCH2_ID(rfe_catch2_section_), RFE_CATCH2_TEXT(prefix << __VA_ARGS__))
#define GIVEN(...) RFE_CATCH2_STEP("Given: ", __VA_ARGS__)
#define AND_GIVEN(...) RFE_CATCH2_STEP("And given: ", __VA_ARGS__)
#define WHEN(...) RFE_CATCH2_STEP("When: ", __VA_ARGS__)
#define AND_WHEN(...) RFE_CATCH2_STEP("And when: ", __VA_ARGS__)
#define THEN(...) RFE_CATCH2_STEP("Then: ", __VA_ARGS__)
// The prefix is the short "And: ", not a longer form like those of AND_GIVEN and AND_WHEN.
#define AND_THEN(...) RFE_CATCH2_STEP("And: ", __VA_ARGS__)
