// The tests of a row test: named by their rows or by padded indexes, every row name once, and
// registered with runners that each run the body on their own row.
#define RFE_NO_SHORT_MACROS
#include "run_front_end/test_rows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_front_end/test_registration.h"
#include "test_registry.h"

namespace run_front_end {
namespace {

struct ByMember {
    const char* name;
};

namespace naming {
struct ByFunction {
    int id;
};
std::string row_name(const ByFunction& row) {
    return "id_" + std::to_string(row.id);
}

// A function beside the type wins over its member.
struct ByBoth {
    std::string name;
};
std::string_view row_name(const ByBoth&) {
    return "function";
}
}  // namespace naming

// A member that is no text, and a member function: neither names the row.
struct NumberedName {
    int name;
};
struct NameFunction {
    std::string name() const { return "never"; }
};

TEST(RowNames, TheIndexIsZeroPaddedToTheWidthOfTheLastIndex) {
    const struct {
        std::size_t index;
        std::size_t count;
        std::string_view expected;
    } cases[] = {
        {0, 1, "0"},     {9, 10, "9"},      {0, 11, "00"},        {7, 12, "07"},   {11, 12, "11"},
        {5, 101, "005"}, {42, 1000, "042"}, {1000, 1001, "1000"}, {99, 100, "99"}, {0, 100, "00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::padded_row_index(c.index, c.count), c.expected)
            << c.index << " of " << c.count;
    }
}

TEST(RowNames, ARowNamesItselfByAFunctionBesideItsTypeElseByItsMemberElseByItsIndex) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(detail::row_names(std::vector<ByMember>{{"euro"}, {"yen"}}), (Names{"euro", "yen"}));
    EXPECT_EQ(detail::row_names(std::vector<naming::ByFunction>{{3}, {12}}),
              (Names{"id_3", "id_12"}));
    EXPECT_EQ(detail::row_names(std::vector<naming::ByBoth>{{"member"}}), (Names{"function"}));
    EXPECT_EQ(detail::row_names(std::vector<NumberedName>(11)),
              (Names{"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10"}));
    EXPECT_EQ(detail::row_names(std::vector<NameFunction>(2)), (Names{"0", "1"}));
    EXPECT_EQ(detail::row_names(std::vector<int>{}), Names{});
}

TEST(RowNames, ARowNameGivenTwiceOrEmptyIsAnErrorNamingTheTestThePlaceAndTheRows) {
    const std::string place = "tests\\rows.cpp:12:11";
    const struct {
        std::vector<std::string> names;
        std::optional<std::string> expected;
    } cases[] = {
        {{}, std::nullopt},
        {{"a", "b", "c"}, std::nullopt},
        // Names that differ in case only are different names.
        {{"Euro", "euro"}, std::nullopt},
        {{"a", "b", "a"},
         "the row name `a` is given twice in the test `prices` marked at " + place +
             ": rows 0 and 2"},
        // The first row whose name was given before, by its position.
        {{"a", "b", "b", "a"},
         "the row name `b` is given twice in the test `prices` marked at " + place +
             ": rows 1 and 2"},
        {{"a", "", "a"},
         "the row 1 of the test `prices` marked at " + place + " has an empty name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::row_name_error("prices", c.names, place), c.expected)
            << ::testing::PrintToString(c.names);
    }
}

// What the registered runners ran on, in the order they ran.
std::vector<std::string>& seen() {
    static std::vector<std::string> rows;
    return rows;
}

std::vector<ByMember> made_rows() {
    return {{"first"}, {"second"}};
}

RFE_TEST_ROWS(rows_test_made, ByMember, made_rows()) {
    seen().push_back(row.name);
}

RFE_TEST_ROWS((rows_test_group, indexed), int, {10, 20, 30}) {
    seen().push_back(std::to_string(row));
}

// Rows that cannot be copied, from a braced list and from a function's vector.
struct Unique {
    std::unique_ptr<std::string> text;
};

std::vector<Unique> unique_rows() {
    std::vector<Unique> rows;
    rows.push_back({std::make_unique<std::string>("made")});
    return rows;
}

RFE_TEST_ROWS(rows_test_unique_made, Unique, unique_rows()) {
    seen().push_back(*row.text);
}

RFE_TEST_ROWS(rows_test_unique_listed, Unique, {{std::make_unique<std::string>("listed")}}) {
    seen().push_back(*row.text);
}

RFE_TEST_TYPES(rows_test_typed, (int, std::string)) {
    seen().push_back(type_name<TestType>());
}

// The registered tests whose names start with `prefix`, in name order.
std::vector<TestDescriptor> registered_starting(std::string_view prefix) {
    std::vector<TestDescriptor> found;
    for (const TestDescriptor& test : in_name_order(registered_tests())) {
        if (test.name.starts_with(prefix))
            found.push_back(test);
    }
    return found;
}

TEST(RowTests, EachRowIsATestWhoseRunnerRunsTheBodyOnThatRow) {
    const struct {
        std::string_view prefix;
        std::vector<std::string_view> names;
        std::vector<std::string> ran_on;
    } cases[] = {
        {"rows_test_made::",
         {"rows_test_made::first", "rows_test_made::second"},
         {"first", "second"}},
        {"rows_test_group::",
         {"rows_test_group::indexed::0", "rows_test_group::indexed::1",
          "rows_test_group::indexed::2"},
         {"10", "20", "30"}},
        {"rows_test_typed<",
         {"rows_test_typed<int>", "rows_test_typed<std::string>"},
         {"int", "std::string"}},
        {"rows_test_unique_made::", {"rows_test_unique_made::0"}, {"made"}},
        {"rows_test_unique_listed::", {"rows_test_unique_listed::0"}, {"listed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::vector<TestDescriptor> tests = registered_starting(c.prefix);
        std::vector<std::string_view> names;
        seen().clear();
        for (const TestDescriptor& test : tests) {
            names.push_back(test.name);
            EXPECT_FALSE(test.runner.is_benchmark());
            EXPECT_EQ(test.runner.run(), std::nullopt);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(seen(), c.ran_on);
    }
}

TEST(RowTests, ARowsRunnerCalledWithoutItsRowFailsInsteadOfRunning) {
    const std::vector<TestDescriptor> tests = registered_starting("rows_test_made::");
    ASSERT_FALSE(tests.empty());
    seen().clear();
    const RunnerOutcome outcome = tests.front().runner.test();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_NE(outcome->find("TestRunner::run()"), std::string::npos) << *outcome;
    EXPECT_TRUE(seen().empty());
}

// The grouped form's name stands after the group's "(": the place points at the group.
constexpr std::uint32_t kGroupedLine = __LINE__ + 1;
RFE_TEST_ROWS((rows_test_place, grouped), int, {1}) {}

TEST(RowTests, AGroupedRowTestIsMarkedWhereItsGroupStands) {
    const std::vector<TestDescriptor> tests = registered_starting("rows_test_place::");
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].start_line, kGroupedLine);
    EXPECT_EQ(tests[0].start_col, 1 + sizeof("RFE_TEST_ROWS((") - 1);
}

}  // namespace
}  // namespace run_front_end
