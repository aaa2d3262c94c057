/*
 * Pins which texts parse_unsigned_decimal accepts as a 64-bit unsigned number and which reason it
 * gives for the others. Success is an ok result with an empty reason and the value; failure is a
 * result that is not ok and carries one of three fixed texts.
 */
#include "number_parsing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace run_front_end {
namespace {

// The largest 64-bit unsigned value, 2^64 - 1, so one more must already be refused.
constexpr std::uint64_t kMax = 18446744073709551615ULL;

TEST(ParseUnsignedDecimal, AcceptsDigitsWithOptionalPlusAndLeadingZeros) {
    struct Case {
        std::string_view text;
        std::uint64_t value;
    };
    // Leading zeros do not count towards the size: 24 digits are accepted when the value still
    // fits.
    const Case cases[] = {
        {"0", 0},
        {"7", 7},
        {"+4", 4},
        {"+0", 0},
        {"0004", 4},
        {"+0004", 4},
        {"1234567890", 1234567890},
        {"18446744073709551615", kMax},
        {"+18446744073709551615", kMax},
        {"0000018446744073709551615", kMax},
        {"18446744073709551614", kMax - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const UnsignedParse parsed = parse_unsigned_decimal(c.text);
        EXPECT_TRUE(parsed.ok());
        EXPECT_EQ(parsed.reason, "");
        EXPECT_EQ(parsed.value, c.value);
    }
}

TEST(ParseUnsignedDecimal, RejectsWithTheReasonText) {
    struct Case {
        std::string text;
        std::string_view reason;
    };
    // The cases hold string_views of these three strings, so the strings must outlive the table.
    const std::string empty = "cannot parse integer from empty string";
    const std::string invalid = "invalid digit found in string";
    const std::string too_large = "number too large to fit in target type";
    // Scanning from the left, 18446744073709551616x overflows at its twentieth digit before the x
    // is reached, while a leading x is found before any overflow.
    const Case cases[] = {
        {"", empty},
        {"+", invalid},
        {"-", invalid},
        {"-5", invalid},
        {"-0", invalid},
        {"++5", invalid},
        {"+-5", invalid},
        {" 5", invalid},
        {"5 ", invalid},
        {"1_000", invalid},
        {"0x10", invalid},
        {"1e3", invalid},
        {"\xd9\xa1", invalid},  // a non-ASCII digit
        {std::string("5\0", 2), invalid},
        {"18446744073709551616", too_large},
        {"+18446744073709551616", too_large},
        {"99999999999999999999", too_large},
        {"184467440737095516150", too_large},
        // The first problem from the left decides.
        {"18446744073709551616x", too_large},
        {"x18446744073709551616", invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const UnsignedParse parsed = parse_unsigned_decimal(c.text);
        EXPECT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.reason, c.reason);
    }
}

}  // namespace
}  // namespace run_front_end
