// The rules of the registry of marked tests: the order a registered run takes, a name given
// twice, a marked test that a table leaves out.
#define RFE_NO_SHORT_MACROS
#include "test_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_front_end/test_registration.h"

namespace run_front_end {
namespace {

// A test marked at `path`:`line`:6, as TEST( puts a name that starts its line.
struct Marked {
    std::string_view name;
    // Serves the cases in which the place does not matter. A row that writes {} here gets an empty
    // path, not this default.
    std::string_view path = "tests\\a.cpp";
    std::uint32_t line = 1;
};

// Keeps the order of `marked`, which the cases use as the order of registration.
std::vector<TestDescriptor> descriptors(const std::vector<Marked>& marked) {
    std::vector<TestDescriptor> tests;
    for (const Marked& m : marked) {
        TestDescriptor test;
        test.name = m.name;
        test.source_path = m.path;
        test.start_line = m.line;
        // Shows up as the `:6` that ends each place in the expected messages.
        test.start_col = 6;
        tests.push_back(test);
    }
    return tests;
}

// "name@line" for each test, in the order given.
std::vector<std::string> names_and_lines(const std::vector<TestDescriptor>& tests) {
    std::vector<std::string> out;
    for (const TestDescriptor& test : tests)
        out.push_back(std::string(test.name) + "@" + std::to_string(test.start_line));
    return out;
}

// The line numbers serve as tags that tell which registration ended up where. Bytes decide the
// order: 'Q' is 0x51 and 'q' 0x71, ':' is 0x3A and '_' 0x5F, so queue::pop comes before queue_len,
// and queue, a prefix of both, before either. The three tests called `same` stay at 9, 4, 1, which
// shows that neither the line nor an unstable sort reorders them. Row indexes need their padding
// for this: "09" sorts before "10", while a bare "9" would sort after it.
TEST(TestRegistry, InNameOrderSortsByTheBytesOfNamesAndKeepsTheOrderOfEqualNames) {
    const struct {
        const char* what;
        std::vector<Marked> registered;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing registered", {}, {}},
        {"upper case before lower case, a group's tests right after a test of its name, "
         "':' before '_'",
         {{"queue_len", {}, 1},
          {"queue::push", {}, 2},
          {"queue", {}, 3},
          {"Queue::peek", {}, 4},
          {"queue::pop", {}, 5}},
         {"Queue::peek@4", "queue@3", "queue::pop@5", "queue::push@2", "queue_len@1"}},
        {"padded rows sort by their index",
         {{"rows::10", {}, 1}, {"rows::09", {}, 2}, {"rows::00", {}, 3}},
         {"rows::00@3", "rows::09@2", "rows::10@1"}},
        {"a name given twice keeps the order of its registrations",
         {{"same", {}, 9}, {"alpha", {}, 2}, {"same", {}, 4}, {"same", {}, 1}},
         {"alpha@2", "same@9", "same@4", "same@1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names_and_lines(in_name_order(descriptors(c.registered))), c.expected) << c.what;
}

TEST(TestRegistry, DuplicateNameErrorNamesTheFirstNameGivenTwiceAtBothPlaces) {
    const struct {
        const char* what;
        // Given in name order, so equal names stand side by side, as in_name_order leaves them.
        std::vector<Marked> sorted;
        // std::nullopt stands for a list without a repeated name.
        std::optional<std::string> expected;
    } cases[] = {
        {"nothing registered", {}, std::nullopt},
        {"every name once, names that differ in case or by a group included",
         {{"Alpha"}, {"alpha"}, {"alpha::beta"}, {"alpha_beta"}},
         std::nullopt},
        {"one name in two files",
         {{"alpha", "tests\\first.cpp", 3}, {"alpha", "tests\\second.cpp", 12}},
         "the test name `alpha` is registered twice: at tests\\first.cpp:3:6 and at "
         "tests\\second.cpp:12:6"},
        {"the first of two names given twice, beside names given once",
         {{"a"},
          {"b::c", "tests\\b.cpp", 7},
          {"b::c", "tests\\b.cpp", 21},
          {"d", "tests\\d.cpp", 1},
          {"d", "tests\\d.cpp", 2}},
         "the test name `b::c` is registered twice: at tests\\b.cpp:7:6 and at "
         "tests\\b.cpp:21:6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(duplicate_name_error(descriptors(c.sorted)), c.expected) << c.what;
}

// The check runs one way, from the marked tests to the table, and compares names alone: an
// additional table entry such as `hand_made` passes, and so does an entry with a different path
// and line. The marked tests are taken in registration order, not sorted, so of `zeta` and `eta`
// the message names `zeta`, although `eta` sorts first.
TEST(TestRegistry, UnlistedTestErrorNamesTheFirstMarkedTestTheTableLeavesOut) {
    // The ending that the error messages share. It is a std::string so that a literal can be
    // joined to it with +, which two literals do not allow.
    const std::string advice =
        " is not listed in the test table (list it there, or run the marked tests with "
        "run_registered_suite)";
    const struct {
        const char* what;
        std::vector<Marked> registered;
        // The cases fill in names, and a place just where it is meant to differ from the marked
        // one; the places in the messages come from `registered`.
        std::vector<Marked> table;
        std::optional<std::string> expected;
    } cases[] = {
        {"nothing marked, an empty table", {}, {}, std::nullopt},
        {"every marked test listed, the table in another order",
         {{"alpha"}, {"beta"}},
         {{"beta"}, {"alpha"}},
         std::nullopt},
        {"a table entry nobody marked is no error",
         {{"alpha"}},
         {{"alpha"}, {"hand_made"}},
         std::nullopt},
        {"listed by name, whatever place the table gives",
         {{"alpha", "tests\\a.cpp", 4}},
         {{"alpha", "elsewhere.cpp", 99}},
         std::nullopt},
        {"one left out",
         {{"alpha"}, {"gamma", "tests\\t.cpp", 15}},
         {{"alpha"}},
         "the test `gamma` marked at tests\\t.cpp:15:6" + advice},
        {"the first in registration order of two left out",
         {{"zeta", "tests\\z.cpp", 2}, {"eta", "tests\\e.cpp", 8}},
         {},
         "the test `zeta` marked at tests\\z.cpp:2:6" + advice},
        {"names compare whole: a group's test is not its group",
         {{"dates::leap", "tests\\d.cpp", 5}},
         {{"dates"}},
         "the test `dates::leap` marked at tests\\d.cpp:5:6" + advice},
    };
    for (const auto& c : cases) {
        // Both lists go through the same helper, so a marked test and its table entry differ in
        // nothing but what the case writes.
        EXPECT_EQ(unlisted_test_error(descriptors(c.registered), descriptors(c.table)), c.expected)
            << c.what;
    }
}

}  // namespace
}  // namespace run_front_end
