/*
 * Runs the boolean check and the six comparison checks and compares the outcome of each with an
 * exact text. A check sits in a closure that failure_of calls; the result is the failure message,
 * or std::nullopt when the check held, and tables of CheckCase pair such closures with the
 * expected outcome. Beyond the messages, the tests pin down how operands compare: integers by
 * value, character arrays and pointers by content, null pointers without being read. The last test
 * skips failure_of and catches FailureStop itself, because it needs the source location the
 * exception carries.
 */
#define RFE_NO_SHORT_MACROS
#include "run_front_end/checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_failures.h"

namespace run_front_end {
namespace {

// A row shared by the tables below. Closures that capture do so by reference, so the locals they
// use must be declared before the table and live until the loop has run.
struct CheckCase {
    const char* what;
    std::function<void()> check;
    std::optional<std::string> message;  // nothing: the check holds
};

// A message given to a check goes after a colon on the first line, ahead of the operand lines. An
// empty one still leaves the colon and blank, as the CHECK_GE row shows, so giving an empty
// message differs from giving none.
TEST(ChecksTest, EveryCheckKindStopsWithItsExactMessage) {
    const std::string held_message = "held in a string";
    const CheckCase cases[] = {
        {"CHECK", [] { RFE_CHECK(1 + 1 == 3); }, "assertion failed: 1 + 1 == 3"},
        {"CHECK_EQ", [] { RFE_CHECK_EQ(2 + 2, 5); },
         "assertion `left == right` failed\n  left: 4\n right: 5"},
        {"CHECK_EQ with a message",
         [] { RFE_CHECK_EQ(std::string("a"), std::string("b"), "names differ"); },
         "assertion `left == right` failed: names differ\n  left: \"a\"\n right: \"b\""},
        {"CHECK_EQ of floating point", [] { RFE_CHECK_EQ(0.1 + 0.2, 0.3); },
         "assertion `left == right` failed\n  left: 0.30000000000000004\n right: 0.3"},
        {"CHECK_NE", [] { RFE_CHECK_NE(3, 3); },
         "assertion `left != right` failed\n  left: 3\n right: 3"},
        {"CHECK_NE with a message in a std::string",
         [&] { RFE_CHECK_NE(true, true, held_message); },
         "assertion `left != right` failed: held in a string\n  left: true\n right: true"},
        {"CHECK_LT", [] { RFE_CHECK_LT(5, 3); },
         "assertion `left < right` failed\n  left: 5\n right: 3"},
        {"CHECK_LT with a message", [] { RFE_CHECK_LT(3, 3, std::string_view("strictly")); },
         "assertion `left < right` failed: strictly\n  left: 3\n right: 3"},
        {"CHECK_LE", [] { RFE_CHECK_LE(5, 3); },
         "assertion `left <= right` failed\n  left: 5\n right: 3"},
        {"CHECK_LE with a message", [] { RFE_CHECK_LE('b', 'a', "order"); },
         "assertion `left <= right` failed: order\n  left: 'b'\n right: 'a'"},
        {"CHECK_GT", [] { RFE_CHECK_GT(3, 3); },
         "assertion `left > right` failed\n  left: 3\n right: 3"},
        {"CHECK_GT with a message", [] { RFE_CHECK_GT(1.5, 2.0, "bigger"); },
         "assertion `left > right` failed: bigger\n  left: 1.5\n right: 2.0"},
        {"CHECK_GE", [] { RFE_CHECK_GE(3, 5); },
         "assertion `left >= right` failed\n  left: 3\n right: 5"},
        {"CHECK_GE with an empty message", [] { RFE_CHECK_GE(3u, 5u, ""); },
         "assertion `left >= right` failed: \n  left: 3\n right: 5"},
        {"a braced value with commas is one argument, also before a message",
         [] {
             // The preprocessor does not treat braces as grouping, so `std::vector<int>{1, 2}`
             // reaches the macro in two pieces. The expected text shows that they end up as one
             // operand again and that "lists" is still taken as the message.
             RFE_CHECK_EQ(std::vector<int>{1}, std::vector<int>{1, 2}, "lists");
         },
         "assertion `left == right` failed: lists\n  left: [1]\n right: [1, 2]"},
        {"a map renders as key/value pairs",
         [] {
             // The extra parentheses keep each map in one macro argument; the commas in
             // `std::map<int, bool>` and in `{{1, true}}` would otherwise split it.
             RFE_CHECK_EQ((std::map<int, bool>{{1, true}}), (std::map<int, bool>{}));
         },
         "assertion `left == right` failed\n  left: {1: true}\n right: {}"},
        {"an optional against std::nullopt",
         [] { RFE_CHECK_EQ(std::optional<int>(7), std::nullopt); },
         "assertion `left == right` failed\n  left: 7\n right: nullopt"},
        {"an empty optional is std::nullopt",
         [] { RFE_CHECK_EQ(std::optional<int>(), std::nullopt); }, std::nullopt},
        {"a null pointer against nullptr",
         [] { RFE_CHECK_NE(static_cast<const int*>(nullptr), nullptr); },
         "assertion `left != right` failed\n  left: nullptr\n right: nullptr"},
        {"CHECK_EQ that holds", [] { RFE_CHECK_EQ(2 + 2, 4, "never shown"); }, std::nullopt},
        {"CHECK_GE that holds by equality", [] { RFE_CHECK_GE(2.5, 2.5); }, std::nullopt},
    };
    for (const CheckCase& c : cases)
        EXPECT_EQ(failure_of(c.check), c.message) << c.what;
}

// The built-in operators convert -1 to the largest unsigned value before comparing, which makes
// `-1 < 1u` false and `-1 == static_cast<unsigned>(-1)` true. The rows expect the mathematical
// answer instead, and a failure must print -1, not the converted number.
TEST(ChecksTest, IntegersCompareByValueWhateverTheirSignedness) {
    const std::vector<int> items = {1, 2};
    const CheckCase cases[] = {
        {"a size and an int", [&] { RFE_CHECK_EQ(items.size(), 2); }, std::nullopt},
        {"-1 is less than 1u", [] { RFE_CHECK_LT(-1, 1u); }, std::nullopt},
        {"-1 is not equal to the largest unsigned value",
         [] { RFE_CHECK_NE(-1, static_cast<unsigned>(-1)); }, std::nullopt},
        {"-1 is not greater than 1u", [] { RFE_CHECK_GT(-1, 1u); },
         "assertion `left > right` failed\n  left: -1\n right: 1"},
    };
    for (const CheckCase& c : cases)
        EXPECT_EQ(failure_of(c.check), c.message) << c.what;
}

TEST(ChecksTest, StringLiteralsCompareAsTexts) {
    // An array of its own, at another address than the literal "same", so the equality check can
    // hold only by comparing contents.
    const char held[] = "same";
    EXPECT_EQ(failure_of([&] { RFE_CHECK_EQ(held, "same"); }), std::nullopt);
    EXPECT_EQ(failure_of([] { RFE_CHECK_EQ("same", std::string("same")); }), std::nullopt);
    // The inequality must fail here; comparing addresses would let it hold.
    EXPECT_EQ(failure_of([&] { RFE_CHECK_NE(held, "same"); }),
              "assertion `left != right` failed\n  left: \"same\"\n right: \"same\"");
}

// Character pointers compare as texts, whatever the other side is; a null one is never read.
TEST(ChecksTest, CharacterPointersCompareAsTextsAndANullOneEqualsOnlyNull) {
    const char* const null_text = nullptr;
    // Two arrays with equal contents at different addresses: a check that compared the pointers
    // would call them unequal.
    char first[] = "abc";
    char second[] = "abc";
    // Pointer variables rather than the arrays themselves, so that the checks receive `char*`
    // operands and not `char[4]`.
    char* const first_pointer = first;
    char* const second_pointer = second;
    const CheckCase cases[] = {
        {"two char* with equal texts at two addresses",
         [&] { RFE_CHECK_EQ(first_pointer, second_pointer); }, std::nullopt},
        {"a const char* and a literal", [&] { RFE_CHECK_EQ(first_pointer, "abc"); }, std::nullopt},
        {"null against a literal", [&] { RFE_CHECK_EQ(null_text, "Hello"); },
         "assertion `left == right` failed\n  left: nullptr\n right: \"Hello\""},
        {"null against a std::string", [&] { RFE_CHECK_EQ(null_text, std::string()); },
         "assertion `left == right` failed\n  left: nullptr\n right: \"\""},
        {"a std::string against null", [&] { RFE_CHECK_EQ(std::string("x"), null_text); },
         "assertion `left == right` failed\n  left: \"x\"\n right: nullptr"},
        {"null against a text pointer", [&] { RFE_CHECK_EQ(null_text, second_pointer); },
         "assertion `left == right` failed\n  left: nullptr\n right: \"abc\""},
        {"null is not equal to a text", [&] { RFE_CHECK_NE(null_text, "abc"); }, std::nullopt},
        {"null equals null", [&] { RFE_CHECK_EQ(null_text, static_cast<char*>(nullptr)); },
         std::nullopt},
        {"null equals nullptr", [&] { RFE_CHECK_EQ(null_text, nullptr); }, std::nullopt},
        {"a text is not nullptr", [&] { RFE_CHECK_EQ(first_pointer, nullptr); },
         "assertion `left == right` failed\n  left: \"abc\"\n right: nullptr"},
        {"null orders before every text", [&] { RFE_CHECK_LT(null_text, ""); }, std::nullopt},
        {"texts order as texts", [&] { RFE_CHECK_GT(first_pointer, "abd"); },
         "assertion `left > right` failed\n  left: \"abc\"\n right: \"abd\""},
    };
    for (const CheckCase& c : cases)
        EXPECT_EQ(failure_of(c.check), c.message) << c.what;
    // The going-on form follows the same rule: it compares without reading through null.
    EXPECT_TRUE(detail::holds<Comparison::NotEqual>(null_text, std::string_view("abc")));
}

// The location must be that of the check as written in the test, not one inside the header that
// implements it.
TEST(ChecksTest, AFailedCheckStopsAtItsOwnPlace) {
    std::uint32_t line = 0;
    try {
        // Gives the line of the statement right below, so nothing may be put between the two.
        line = __LINE__ + 1;
        RFE_CHECK_LE(2, 1, "here");
    } catch (const FailureStop& stop) {
        EXPECT_EQ(stop.location.line, line);
#if defined(__clang__)
        // With eight blanks of indentation the check begins at column 9, and its 26 characters end
        // at column 34. Changing its indentation or its arguments moves these numbers.
        EXPECT_EQ(stop.location.column, 34u);  // clang: the check's closing parenthesis
#else
        EXPECT_EQ(stop.location.column, 9u);  // the check's first character
#endif
        // Only the end is compared, since the directory part depends on how the compiler was given
        // the path.
        EXPECT_TRUE(stop.location.file.ends_with("checks_test.cpp")) << stop.location.file;
        return;
    }
    // Reached only when nothing was thrown, because the handler returns.
    FAIL() << "the check did not stop";
}

}  // namespace
}  // namespace run_front_end
