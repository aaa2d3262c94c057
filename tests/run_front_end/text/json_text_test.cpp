/*
 * Pins two ways of writing text into a JSON string body. json_escape works byte by byte and passes
 * high bytes through untouched, while json_string_content first replaces invalid UTF-8 with U+FFFD
 * and then escapes. Besides fixed tables, a small strict decoder turns escaped text back into
 * bytes, so the escaping of all 256 byte values is checked by a round trip.
 */
#include "json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace run_front_end {
namespace {

using namespace std::string_literals;

TEST(JsonEscapeTest, EscapesExactlyAsTabulated) {
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"plain text/with slash", "plain text/with slash"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"crates\\app", "crates\\\\app"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {"\0"s, "\\u0000"},
        {"\x01\x07\x0b\x0e\x1b\x1f", "\\u0001\\u0007\\u000b\\u000e\\u001b\\u001f"},
        {"\x7f", "\\u007f"},
        {" ~", " ~"},
        // UTF-8 and stray high bytes are copied, never validated or escaped.
        {"caf\xc3\xa9 \xe2\x9c\x93", "caf\xc3\xa9 \xe2\x9c\x93"},
        {"\x80\xfe\xff", "\x80\xfe\xff"},
        {"a\"b\\c\nd\x1b[0m", "a\\\"b\\\\c\\nd\\u001b[0m"},
        {"\"\"", "\\\"\\\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_escape(c.input), c.expected) << "input: " << c.input;
    }
}

// Decodes the escapes of a JSON string body; nothing when it is not valid inside quotes.
std::optional<std::string> decode_json_string_body(std::string_view body) {
    std::string decoded;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Where char is signed, a byte such as 0x80 would be negative and be taken for a control
        // character below 0x20; the cast prevents that.
        const auto byte = static_cast<unsigned char>(body[i]);
        if (byte == '"' || byte < 0x20)
            return std::nullopt;
        if (byte != '\\') {
            decoded.push_back(body[i]);
            continue;
        }
        // Steps from the backslash to the character it escapes; a body that ends in a lone
        // backslash is rejected.
        if (++i == body.size())
            return std::nullopt;
        switch (body[i]) {
            case '"':
                decoded.push_back('"');
                break;
            case '\\':
                decoded.push_back('\\');
                break;
            case '/':
                decoded.push_back('/');
                break;
            case 'b':
                decoded.push_back('\b');
                break;
            case 'f':
                decoded.push_back('\f');
                break;
            case 'n':
                decoded.push_back('\n');
                break;
            case 'r':
                decoded.push_back('\r');
                break;
            case 't':
                decoded.push_back('\t');
                break;
            case 'u': {
                // Here i stands on the 'u', so five bytes must remain: the 'u' itself and four
                // digits.
                if (body.size() - i < 5)
                    return std::nullopt;
                const std::string hex(body.substr(i + 1, 4));
                // Checked before std::stoul, which would accept a leading space or sign and throw
                // when it finds no digit.
                if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                    return std::nullopt;
                }
                const unsigned long code = std::stoul(hex, nullptr, 16);
                if (code > 0x7F)
                    return std::nullopt;  // not needed by this test
                decoded.push_back(static_cast<char>(code));
                // Moves to the last hex digit; the loop's own increment then passes it.
                i += 4;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return decoded;
}

TEST(JsonEscapeTest, EveryByteRoundTripsThroughAJsonDecoder) {
    std::string all_bytes;
    for (int byte = 0; byte <= 0xFF; ++byte)
        all_bytes.push_back(static_cast<char>(byte));
    const std::string escaped = json_escape(all_bytes);
    // A decoder failure gives nullopt, which never equals a string, so a raw quote, a raw control
    // byte or a bad escape fails here too.
    EXPECT_EQ(decode_json_string_body(escaped), all_bytes);
    // 0x7F is legal raw in JSON but is escaped here, and the hexadecimal is lower-case.
    EXPECT_EQ(escaped.find('\x7f'), std::string::npos);
    EXPECT_EQ(escaped.find("\\u001B"), std::string::npos);
}

TEST(JsonStringContentTest, ReplacesInvalidUtf8BeforeEscaping) {
    EXPECT_EQ(json_string_content("ok \"q\""), "ok \\\"q\\\"");
    EXPECT_EQ(json_string_content("caf\xc3\xa9"), "caf\xc3\xa9");
    // The lone ff becomes one U+FFFD, 1b becomes an escape, and the cut-off pair e2 82 becomes a
    // single U+FFFD rather than two.
    EXPECT_EQ(json_string_content("\xff\x1b\xe2\x82"), "\xef\xbf\xbd\\u001b\xef\xbf\xbd");
}

}  // namespace
}  // namespace run_front_end
