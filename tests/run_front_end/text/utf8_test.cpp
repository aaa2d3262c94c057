#include "utf8.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace run_front_end {
namespace {

using namespace std::string_literals;

std::string bytes_text(const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(byte));
        text += hex;
    }
    return text;
}

TEST(Utf8DecodeTest, DecodesWellFormedSequences) {
    const struct {
        std::string bytes;
        char32_t code_point;
    } cases[] = {
        {"\0"s, 0x0},
        {"A", 0x41},
        {"\x7f", 0x7F},
        {"\xc2\x80", 0x80},  // shortest two-byte form
        {"\xc3\xa9", 0xE9},
        {"\xdf\xbf", 0x7FF},       // longest two-byte value
        {"\xe0\xa0\x80", 0x800},   // shortest three-byte form
        {"\xed\x9f\xbf", 0xD7FF},  // just below the surrogates
        {"\xee\x80\x80", 0xE000},  // just above them
        {"\xef\xbf\xbd", 0xFFFD},
        {"\xef\xbf\xbf", 0xFFFF},
        {"\xf0\x90\x80\x80", 0x10000},  // shortest four-byte form
        {"\xf0\x9f\x98\x80", 0x1F600},
        {"\xf4\x8f\xbf\xbf", 0x10FFFF},  // the last code point
    };
    for (const auto& c : cases) {
        std::size_t position = 0;
        const DecodedCharacter decoded = decode_utf8(c.bytes + "z", position);
        EXPECT_TRUE(decoded.valid) << bytes_text(c.bytes);
        EXPECT_EQ(decoded.code_point, c.code_point) << bytes_text(c.bytes);
        EXPECT_EQ(position, c.bytes.size()) << bytes_text(c.bytes);
    }
}

TEST(Utf8DecodeTest, RejectsMalformedSequencesByMaximalSubpart) {
    // `consumed`: the bytes that make one invalid unit, read from the start of `bytes`.
    const struct {
        std::string bytes;
        std::size_t consumed;
    } cases[] = {
        // Continuation bytes without a lead.
        {"\x80", 1},
        {"\xbf\x80", 1},
        // Leads that never start a sequence: C0 and C1 (overlong two-byte), F5..FF.
        {"\xc0\x80", 1},
        {"\xc0\xaf", 1},
        {"\xc1\xbf", 1},
        {"\xf5\x80\x80\x80", 1},
        {"\xf7\xbf\xbf\xbf", 1},
        {"\xf8\x88\x80\x80\x80", 1},
        {"\xfc\x84\x80\x80\x80\x80", 1},
        {"\xfe", 1},
        {"\xff", 1},
        // Overlong three- and four-byte forms: the second byte is already out of range.
        {"\xe0\x80\x80", 1},
        {"\xe0\x9f\xbf", 1},
        {"\xf0\x80\x80\x80", 1},
        {"\xf0\x8f\xbf\xbf", 1},
        // Surrogates U+D800..U+DFFF, alone and as a pair.
        {"\xed\xa0\x80", 1},
        {"\xed\xbf\xbf", 1},
        {"\xed\xa0\xbd\xed\xb8\x80", 1},
        // Above U+10FFFF.
        {"\xf4\x90\x80\x80", 1},
        {"\xf4\xbf\xbf\xbf", 1},
        // Truncated at the end of the bytes.
        {"\xc3", 1},
        {"\xe2", 1},
        {"\xe2\x82", 2},
        {"\xf0", 1},
        {"\xf0\x9f", 2},
        {"\xf0\x9f\x98", 3},
        // Truncated by a byte that does not continue the sequence, which is left in place.
        {"\xc3"
         "A",
         1},
        {"\xe2\x82"
         "A",
         2},
        {"\xe2\x82\xc3\xa9", 2},
        {"\xf0\x9f\x98"
         "A",
         3},
        {"\xf0\x9f\x98\xf0\x9f\x98\x80", 3},
        {"\xe2\xc0", 1},
    };
    for (const auto& c : cases) {
        std::size_t position = 0;
        const DecodedCharacter decoded = decode_utf8(c.bytes, position);
        EXPECT_FALSE(decoded.valid) << bytes_text(c.bytes);
        EXPECT_EQ(decoded.code_point, kReplacement) << bytes_text(c.bytes);
        EXPECT_EQ(position, c.consumed) << bytes_text(c.bytes);
    }
}

TEST(Utf8DecodeTest, DecodesFromTheGivenPosition) {
    const std::string bytes = "a\xc3\xa9\xe2\x82\xac";
    std::size_t position = 1;
    EXPECT_EQ(decode_utf8(bytes, position).code_point, 0xE9u);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(decode_utf8(bytes, position).code_point, 0x20ACu);
    EXPECT_EQ(position, 6u);
}

TEST(Utf8DecodeTest, EveryScalarValueRoundTrips) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c == 0xD800)
            c = 0xE000;
        std::string encoded;
        append_utf8(encoded, c);
        const std::size_t expected_length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        ASSERT_EQ(encoded.size(), expected_length) << static_cast<unsigned>(c);
        std::size_t position = 0;
        const DecodedCharacter decoded = decode_utf8(encoded, position);
        ASSERT_TRUE(decoded.valid) << static_cast<unsigned>(c);
        ASSERT_EQ(decoded.code_point, c);
        ASSERT_EQ(position, expected_length);
    }
}

// Accepting an overlong form, a surrogate or a value above U+10FFFF would show here: such a
// sequence does not come back when the decoded value is encoded again.
TEST(Utf8DecodeTest, AcceptsOnlyTheShortestEncodingOfAScalarValue) {
    const auto check = [](const std::string& bytes) {
        std::size_t position = 0;
        const DecodedCharacter decoded = decode_utf8(bytes, position);
        ASSERT_GE(position, 1u) << bytes_text(bytes);
        ASSERT_LE(position, bytes.size()) << bytes_text(bytes);
        if (!decoded.valid)
            return;
        std::string again;
        append_utf8(again, decoded.code_point);
        ASSERT_EQ(again, bytes.substr(0, position)) << bytes_text(bytes);
    };
    for (int lead = 0x80; lead < 0x100; ++lead) {
        for (int second = 0; second < 0x100; ++second) {
            std::string bytes{static_cast<char>(lead), static_cast<char>(second)};
            check(bytes);
            check(bytes + "\x80");
            check(bytes + "\xbf\xbf");
        }
    }
}

TEST(Utf8EncodeTest, EncodesNonScalarValuesAsReplacement) {
    for (const char32_t c :
         {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        std::string encoded;
        append_utf8(encoded, c);
        EXPECT_EQ(encoded, "\xef\xbf\xbd") << static_cast<unsigned>(c);
    }
}

TEST(Utf8LossyTest, ReplacesEachMaximalSubpartByOneReplacementCharacter) {
    const std::string r = "\xef\xbf\xbd";  // U+FFFD
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"nul\0inside"s, "nul\0inside"s},
        {"\xef\xbf\xbd", r},
        {"\x80", r},
        {"\x80\x80", r + r},
        {"\xff\xfe", r + r},
        {"a\xc3", "a" + r},
        {"\xe2\x82"
         "A",
         r + "A"},
        {"\xf0\x9f\x98", r},
        {"\xf0\x9f\x98\xf0\x9f\x98\x80", r + "\xf0\x9f\x98\x80"},
        {"\xc0\xaf", r + r},
        {"\xe0\x80\xaf", r + r + r},
        {"\xf0\x80\x80\xaf", r + r + r + r},
        {"\xed\xa0\x80", r + r + r},
        {"\xed\xa0\xbd\xed\xb8\x80", r + r + r + r + r + r},
        {"\xf4\x90\x80\x80", r + r + r + r},
        {"\xf8\x88\x80\x80\x80", r + r + r + r + r},
        // The Unicode Standard's own example of maximal subparts.
        {"\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64",
         "a" + r + r + r + "b" + r + "c" + r + r + "d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.bytes), c.expected) << bytes_text(c.bytes);
    }
}

}  // namespace
}  // namespace run_front_end
