#include "run_front_end/render_debug.h"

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

// The escape of an ASCII character, or nothing when it is copied as it is.
const char* ascii_escape(unsigned char byte) {
    switch (byte) {
        case '\0':
            return "\\0";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        default:
            return nullptr;
    }
}

}  // namespace

std::string render_debug(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // Characters that are copied accumulate in a run from `run_start`, written in one piece
    // when an escape (or the end) interrupts it.
    std::size_t run_start = 0;
    std::size_t position = 0;
    const auto flush_run = [&](std::size_t run_end) {
        out.append(text.substr(run_start, run_end - run_start));
    };
    while (position < text.size()) {
        const std::size_t start = position;
        const auto byte = static_cast<unsigned char>(text[position]);
        if (byte < 0x80) {
            ++position;
            if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\')
                continue;
            flush_run(start);
            run_start = position;
            if (const char* escape = ascii_escape(byte))
                out += escape;
            else
                append_hex_escape(out, byte);  // the other controls below 0x20, and 0x7F
            continue;
        }
        const DecodedCharacter decoded = decode_utf8(text, position);
        if (decoded.valid && is_printable(decoded.code_point) &&
            !is_grapheme_extender(decoded.code_point))
            continue;
        flush_run(start);
        run_start = position;
        // An invalid sequence reads as U+FFFD, and is escaped so that it stays apart from a
        // real U+FFFD in the text, which is printable and copied.
        append_hex_escape(out, decoded.code_point);
    }
    flush_run(position);
    out += '"';
    return out;
}

}  // namespace run_front_end
