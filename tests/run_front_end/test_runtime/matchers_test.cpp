/*
 * Tests RFE_CHECK_THAT with matchers for texts, ranges and numbers, with their combinations and
 * with matchers made from a predicate. Rows pair a closure holding one check with its expected
 * outcome; expect_cases runs them through failure_of and compares the complete message. A message
 * is built from the value as written in the source, the matcher's description and the rendered
 * value, followed by details such as a size or the offending element. The last test feeds argument
 * texts straight to detail::written_value, which finds the part that stands before the matcher.
 */
#define RFE_NO_SHORT_MACROS
#include "run_front_end/checks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check_failures.h"

namespace run_front_end {
namespace {

// Rows are copied from a braced list into a vector, so the closures must be copyable; they hold
// references to locals of the test that lists them.
struct MatchCase {
    const char* what;
    std::function<void()> check;
    std::optional<std::string> message;  // nothing: the value matches
};

// Runs the whole table before it returns, while the temporary vector and the locals captured by
// its closures are still alive. A mismatch is reported at the line in this helper, not at the row,
// so `what` is the means to find the row.
void expect_cases(const std::vector<MatchCase>& cases) {
    for (const MatchCase& c : cases)
        EXPECT_EQ(failure_of(c.check), c.message) << c.what;
}

// A null pointer counts as no text at all: it fails even `contains("")`, which any real text
// satisfies, and as the text to look for it is found nowhere. `matches` must cover the entire
// text, so "abc1" fails `[a-z]+` although its first three characters fit. `has_size` counts bytes:
// in UTF-8 the two accented letters take two each and the t one, which makes 5.
TEST(MatchersTest, TextMatchers) {
    const std::string greeting = "hello there";
    const char* const letters = "abc";
    const char* const null_text = nullptr;
    expect_cases({
        {"contains a text", [&] { RFE_CHECK_THAT(greeting, contains("lo th")); }, std::nullopt},
        {"contains a text that is not there", [&] { RFE_CHECK_THAT(greeting, contains("world")); },
         "assertion failed: greeting contains \"world\"\n value: \"hello there\""},
        {"contains with a message", [&] { RFE_CHECK_THAT(greeting, contains("world"), "why"); },
         "assertion failed: greeting contains \"world\": why\n value: \"hello there\""},
        {"contains a char", [&] { RFE_CHECK_THAT(letters, contains('x')); },
         "assertion failed: letters contains 'x'\n value: \"abc\""},
        {"contains the empty text", [&] { RFE_CHECK_THAT(letters, contains("")); }, std::nullopt},
        {"a null character pointer is no text", [&] { RFE_CHECK_THAT(null_text, contains("")); },
         "assertion failed: null_text contains \"\"\n value: nullptr"},
        {"a null text to look for is found nowhere",
         [&] { RFE_CHECK_THAT(greeting, contains(null_text)); },
         "assertion failed: greeting contains nullptr\n value: \"hello there\""},
        {"starts_with on a string_view",
         [] { RFE_CHECK_THAT(std::string_view("abc"), starts_with("ab")); }, std::nullopt},
        {"starts_with that does not hold", [] { RFE_CHECK_THAT("xab", starts_with("ab")); },
         "assertion failed: \"xab\" starts with \"ab\"\n value: \"xab\""},
        {"ends_with a std::string", [] { RFE_CHECK_THAT("xyz", ends_with(std::string("yz"))); },
         std::nullopt},
        {"ends_with that does not hold", [&] { RFE_CHECK_THAT(letters, ends_with("yz")); },
         "assertion failed: letters ends with \"yz\"\n value: \"abc\""},
        {"matches the whole text", [&] { RFE_CHECK_THAT(letters, matches("[a-z]+")); },
         std::nullopt},
        {"matches a part only", [] { RFE_CHECK_THAT("abc1", matches("[a-z]+")); },
         "assertion failed: \"abc1\" matches \"[a-z]+\"\n value: \"abc1\""},
        {"a pattern shows as a text, escapes and all", [] { RFE_CHECK_THAT("x", matches("\\d+")); },
         "assertion failed: \"x\" matches \"\\\\d+\"\n value: \"x\""},
        {"a text with a line break does not match a dot",
         [] { RFE_CHECK_THAT("a\nb", matches("a.b")); },
         "assertion failed: \"a\\nb\" matches \"a.b\"\n value: \"a\\nb\""},
        {"is_empty on the empty text", [] { RFE_CHECK_THAT("", is_empty()); }, std::nullopt},
        {"is_empty on a text", [&] { RFE_CHECK_THAT(greeting, is_empty()); },
         "assertion failed: greeting is empty\n value: \"hello there\""},
        {"has_size counts bytes", [] { RFE_CHECK_THAT("\u00e9t\u00e9", has_size(5)); },
         std::nullopt},
        {"has_size on a text", [&] { RFE_CHECK_THAT(letters, has_size(2)); },
         "assertion failed: letters has size 2\n value: \"abc\"\n  size: 3"},
        {"a literal with a comma is the value as written",
         [] { RFE_CHECK_THAT("a, b", contains("c"), "in (a, b)"); },
         "assertion failed: \"a, b\" contains \"c\": in (a, b)\n value: \"a, b\""},
    });
}

// Elements compare by the same rules as the operands of the comparison checks: integers by value
// whatever their type, character pointers by content. Given a matcher instead of a value,
// `contains` looks for an element that the matcher accepts.
TEST(MatchersTest, RangeMatchers) {
    const std::vector<int> numbers = {1, 2};
    // Holds the same text as the literal "b" in the checks but at another address, so finding it
    // proves that contents are compared.
    char first[] = "b";
    const std::vector<const char*> names = {"a", first};
    // Chosen for `near(1.0, 0.01)`: 1.0 is off by 0 and 0.995 by 0.005, but 1.5 is off by 0.5, so
    // `each` must name index 1 and not the last element.
    const std::array<double, 3> readings = {1.0, 1.5, 0.995};
    expect_cases({
        {"contains an element", [&] { RFE_CHECK_THAT(numbers, contains(2)); }, std::nullopt},
        {"contains compares integers by value", [&] { RFE_CHECK_THAT(numbers, contains(2u)); },
         std::nullopt},
        {"contains an element that is not there", [&] { RFE_CHECK_THAT(numbers, contains(3)); },
         "assertion failed: numbers contains 3\n value: [1, 2]"},
        {"contains compares character pointers as texts",
         [&] { RFE_CHECK_THAT(names, contains("b")); }, std::nullopt},
        {"contains a text in a set",
         [] {
             // The message repeats the value as it is written, so the parentheses around the set
             // appear in the expected text too.
             RFE_CHECK_THAT((std::set<std::string>{"x", "y"}), contains("z"));
         },
         "assertion failed: (std::set<std::string>{\"x\", \"y\"}) contains \"z\"\n"
         " value: [\"x\", \"y\"]"},
        {"contains an element that a matcher takes",
         [&] { RFE_CHECK_THAT(readings, contains(near(1.5, 0.1))); }, std::nullopt},
        {"contains no element that a matcher takes",
         [&] { RFE_CHECK_THAT(readings, contains(near(10.0, 0.5))); },
         "assertion failed: readings contains an element that is near 10.0 \u00b1 0.5\n"
         " value: [1.0, 1.5, 0.995]"},
        {"is_empty on an empty range", [] { RFE_CHECK_THAT(std::vector<int>{}, is_empty()); },
         std::nullopt},
        {"is_empty on a range", [&] { RFE_CHECK_THAT(numbers, is_empty()); },
         "assertion failed: numbers is empty\n value: [1, 2]"},
        {"has_size on a range", [&] { RFE_CHECK_THAT(numbers, has_size(2)); }, std::nullopt},
        {"has_size says the size", [&] { RFE_CHECK_THAT(numbers, has_size(3)); },
         "assertion failed: numbers has size 3\n value: [1, 2]\n  size: 2"},
        {"has_size on an array",
         [] {
             // A built-in array has no size member, and its length would be lost if it decayed to
             // a pointer on the way to the matcher.
             const int values[] = {4, 5, 6};
             RFE_CHECK_THAT(values, has_size(3u));
         },
         std::nullopt},
        {"each element of an empty range",
         [] {
             // The predicate refuses every int, so the check can hold only because there is no
             // element to ask.
             RFE_CHECK_THAT(std::vector<int>{}, each(matcher("is odd", [](int) { return false; })));
         },
         std::nullopt},
        {"each names the first element that does not match",
         [&] { RFE_CHECK_THAT(readings, each(near(1.0, 0.01))); },
         "assertion failed: readings each element is near 1.0 \u00b1 0.01\n"
         " value: [1.0, 1.5, 0.995]\n element [1]: 1.5"},
        {"each keeps what the inner matcher says",
         [] {
             // "ab" has the size asked for and "abc" does not. The inner matcher's own detail,
             // `size: 3`, refers to that element and follows the line that names it.
             RFE_CHECK_THAT((std::vector<std::string>{"ab", "abc"}), each(has_size(2)));
         },
         "assertion failed: (std::vector<std::string>{\"ab\", \"abc\"}) each element has size "
         "2\n value: [\"ab\", \"abc\"]\n element [1]: \"abc\"\n  size: 3"},
        {"unordered_equals in another order",
         [] {
             // Order is ignored but repetition is not: both sides hold one 1 and two 2s.
             RFE_CHECK_THAT(std::vector<int>{2, 1, 2}, unordered_equals({1, 2, 2}));
         },
         std::nullopt},
        {"unordered_equals counts each element",
         [&] {
             // The single 2 in the value pairs off with one of the two expected, which leaves the
             // other as missing. Nothing is left over in the value, so there is no line for extra
             // elements.
             RFE_CHECK_THAT(numbers, unordered_equals({1, 2, 2}));
         },
         "assertion failed: numbers equals [1, 2, 2] in any order\n value: [1, 2]\n"
         " missing: [2]"},
        {"unordered_equals shows what is missing and what is extra",
         [] {
             // The 1 and the 2 pair off although one side holds int and the other long. The
             // expected 4 then has no partner and is missing, and the value's 3 is extra.
             RFE_CHECK_THAT(std::vector<int>{1, 2, 3}, unordered_equals(std::set<long>{1, 2, 4}));
         },
         "assertion failed: std::vector<int>{1, 2, 3} equals [1, 2, 4] in any order\n"
         " value: [1, 2, 3]\n missing: [4]\n   extra: [3]"},
        {"unordered_equals compares texts",
         [&] {
             RFE_CHECK_THAT(names, unordered_equals({"b", "a"}));
         },
         std::nullopt},
    });
}

// A combination puts each part's description in parentheses. When `all_of` fails, the detail of
// the failing part is kept, as in `size: 3` for "abc" against `has_size(2)`. `not_` drops such
// detail: for "ab" the doubly negated `has_size(3)` fails without a size line. A NaN must be
// refused even with an infinite margin, since no comparison with it is true.
TEST(MatchersTest, NumbersCombinationsAndOwnMatchers) {
    const int n = 3;
    // Kept in a variable and used by two rows, which shows that a matcher can be applied more than
    // once.
    const auto is_even = matcher("is even", [](int value) { return value % 2 == 0; });
    expect_cases({
        {"near within the margin", [] { RFE_CHECK_THAT(0.1 + 0.2, near(0.3, 1e-9)); },
         std::nullopt},
        {"near outside the margin", [] { RFE_CHECK_THAT(2, near(1, 0.5)); },
         "assertion failed: 2 is near 1 \u00b1 0.5\n value: 2"},
        {"a NaN is near nothing",
         [] { RFE_CHECK_THAT(std::nan(""), near(0.0, std::numeric_limits<double>::infinity())); },
         "assertion failed: std::nan(\"\") is near 0.0 \u00b1 inf\n value: NaN"},
        {"an own matcher", [&] { RFE_CHECK_THAT(4, is_even); }, std::nullopt},
        {"an own matcher that does not hold", [&] { RFE_CHECK_THAT(n, is_even); },
         "assertion failed: n is even\n value: 3"},
        {"an own matcher on a character pointer",
         [] {
             // The predicate takes a std::string_view although the value is a character array.
             // "abc" has 3 characters and 3 < 3 is false, so the check fails.
             RFE_CHECK_THAT(
                 "abc", matcher("is short", [](std::string_view text) { return text.size() < 3; }));
         },
         "assertion failed: \"abc\" is short\n value: \"abc\""},
        {"all_of that holds",
         [] { RFE_CHECK_THAT("abz", all_of(starts_with("a"), ends_with("z"))); }, std::nullopt},
        {"all_of with one that does not hold",
         [] { RFE_CHECK_THAT("abc", all_of(starts_with("a"), ends_with("z"), has_size(3))); },
         "assertion failed: \"abc\" (starts with \"a\") and (ends with \"z\") and (has size 3)\n"
         " value: \"abc\""},
        {"all_of keeps what the failing matcher says",
         [] { RFE_CHECK_THAT("abc", all_of(starts_with("a"), has_size(2))); },
         "assertion failed: \"abc\" (starts with \"a\") and (has size 2)\n value: \"abc\"\n"
         "  size: 3"},
        {"any_of that holds by its last",
         [] { RFE_CHECK_THAT("", any_of(has_size(3), is_empty())); }, std::nullopt},
        {"any_of that does not hold", [] { RFE_CHECK_THAT("ab", any_of(is_empty(), has_size(3))); },
         "assertion failed: \"ab\" (is empty) or (has size 3)\n value: \"ab\""},
        {"not_ that holds", [] { RFE_CHECK_THAT("ab", not_(contains("x"))); }, std::nullopt},
        {"not_ that does not hold", [] { RFE_CHECK_THAT("xy", not_(contains("x"))); },
         "assertion failed: \"xy\" not (contains \"x\")\n value: \"xy\""},
        {"not_ drops what the inner matcher says",
         [] { RFE_CHECK_THAT("ab", not_(not_(has_size(3)))); },
         "assertion failed: \"ab\" not (not (has size 3))\n value: \"ab\""},
        {"a braced value with commas, and a pair's comma in its type",
         [] {
             // The comma in `std::pair<int, int>` is not protected by parentheses, so the three
             // arguments written here reach the macro as four. The value must still print whole,
             // and the std::string must still be taken as the message.
             RFE_CHECK_THAT(std::pair<int, int>(2, 1),
                            matcher("is ordered", [](const auto& p) { return p.first < p.second; }),
                            std::string("pairs, sorted"));
         },
         "assertion failed: std::pair<int, int>(2, 1) is ordered: pairs, sorted\n value: (2, 1)"},
    });
}

// The reason is the standard library's own text (libstdc++'s here, on both platforms).
TEST(MatchersTest, BadPatternFailsWhereverItStands) {
    const std::string name = "abc";
    // An invalid pattern is an error, not just a failed match. If it counted as no match, the last
    // three rows would hold: `not_` would turn it into success, `has_size(3)` already accepts
    // "abc", and `each` has no element to try in an empty vector. They must fail all the same, so
    // a combining matcher has to look for a bad pattern in all its parts, even those that the
    // result does not depend on.
    expect_cases({
        {"an unclosed bracket", [&] { RFE_CHECK_THAT(name, matches("[a-z")); },
         "assertion failed: name matches \"[a-z\"\n value: \"abc\"\n"
         " error: the pattern is no valid regular expression: Unexpected character within "
         "'[...]' in regular expression"},
        {"under not_", [&] { RFE_CHECK_THAT(name, not_(matches("(a"))); },
         "assertion failed: name not (matches \"(a\")\n value: \"abc\"\n"
         " error: the pattern is no valid regular expression: Mismatched '(' and ')' in regular "
         "expression"},
        {"after an alternative that holds",
         [&] { RFE_CHECK_THAT(name, any_of(has_size(3), matches("a\\"))); },
         "assertion failed: name (has size 3) or (matches \"a\\\\\")\n value: \"abc\"\n"
         " error: the pattern is no valid regular expression: Invalid escape at end of regular "
         "expression"},
        {"over no element at all",
         [] { RFE_CHECK_THAT(std::vector<std::string>{}, each(matches("a{2,1}"))); },
         "assertion failed: std::vector<std::string>{} each element matches \"a{2,1}\"\n"
         " value: []\n"
         " error: the pattern is no valid regular expression: Invalid range in '{}' in regular "
         "expression"},
    });
}

// The value is found by cutting arguments off the end, not by reading up to the first comma,
// because the value may itself contain commas that separate nothing.
TEST(MatchersTest, WrittenValueIsWhatStandsBeforeTheMatcher) {
    struct Case {
        std::string_view written;
        // How many arguments follow the value: 1 for the matcher alone, 2 when a message comes
        // after it.
        std::size_t trailing;
        std::string_view value;
    };
    // In the map row, two arguments are cut off. The comma inside "why, then" is in quotes and
    // does not count, so the cut falls before `is_empty()`, and the comma in `<int, int>` stays in
    // the value. The quote in `1'000` separates digits and must not be taken as the start of a
    // character literal. A text without a separating comma comes back whole, as "alone" does.
    const Case cases[] = {
        {"greeting, contains(\"a, b\")", 1, "greeting"},
        {"std::map<int, int>{{1, 2}}, is_empty(), \"why, then\"", 2, "std::map<int, int>{{1, 2}}"},
        {"f('\\'', ','), contains(',')", 1, "f('\\'', ',')"},
        {"1'000, near(1'000, 1)", 1, "1'000"},
        {"a[1, 2], m", 1, "a[1, 2]"},
        {"alone", 1, "alone"},
    };
    // The written text is printed on a mismatch, as these rows have no description of their own.
    for (const Case& c : cases)
        EXPECT_EQ(detail::written_value(c.written, c.trailing), c.value) << c.written;
}

}  // namespace
}  // namespace run_front_end
