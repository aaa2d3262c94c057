/*
 * Renders a text inside double quotes, with escapes for what would not read plainly. The loop
 * decodes one character at a time: a few get short escapes, printable ones are copied as their
 * original bytes, and the rest go through the hex escape.
 */
#include "render_debug.h"

#include <cstdint>

#include "unicode_classes.h"
#include "utf8.h"

namespace run_front_end {
namespace {

void append_hex_escape(std::string& out, char32_t code_point) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char digits[8];
    int count = 0;
    std::uint32_t value = code_point;
    do {
        digits[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    out += "\\u{";
    while (count > 0)
        out += digits[--count];
    out += '}';
}

}  // namespace

std::string render_debug(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = position;
        const DecodedCharacter decoded = decode_utf8(text, position);
        const char32_t code_point = decoded.code_point;
        switch (code_point) {
            case U'\0':
                out += "\\0";
                continue;
            case U'\t':
                out += "\\t";
                continue;
            case U'\n':
                out += "\\n";
                continue;
            case U'\r':
                out += "\\r";
                continue;
            case U'"':
                out += "\\\"";
                continue;
            case U'\\':
                out += "\\\\";
                continue;
            default:
                break;
        }
        const bool copied =
            (code_point >= 0x20 && code_point <= 0x7E) ||
            (code_point > 0x7E && is_printable(code_point) && !is_grapheme_extender(code_point));
        // Tested before the copy, so that malformed bytes never reach the result.
        if (!decoded.valid) {
            append_hex_escape(out, kReplacement);
        } else if (copied) {
            out.append(text.substr(start, position - start));
        } else {
            append_hex_escape(out, code_point);
        }
    }
    out += '"';
    return out;
}

}  // namespace run_front_end
