#include "run_front_end/render_debug.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <utility>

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

// The escape of an ASCII character in a text, or nothing when it is copied as it is.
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

namespace detail {
namespace {

// A character's escape between single quotes: those of a text, with the quotes swapped.
const char* character_escape(char32_t code_point) {
    if (code_point == '\'')
        return "\\'";
    if (code_point == '"')
        return nullptr;
    return code_point < 0x80 ? ascii_escape(static_cast<unsigned char>(code_point)) : nullptr;
}

// The digits of the shortest decimal that reads back as `value`, in the form
// "d.ddde+XX" that std::to_chars writes in scientific notation.
template <typename Floating>
std::string render_finite(Floating value) {
    char scientific[64];  // room for the longest, a long double's
    const auto [end, error] = std::to_chars(scientific, scientific + sizeof scientific, value,
                                            std::chars_format::scientific);
    static_cast<void>(error);
    const std::string_view written(scientific, static_cast<std::size_t>(end - scientific));
    const std::size_t e = written.find('e');
    std::string_view mantissa = written.substr(0, e);
    std::string rendered;
    if (mantissa.starts_with('-')) {
        rendered += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.')
            digits += c;
    }
    int exponent = 0;
    std::string_view exponent_text = written.substr(e + 1);
    if (exponent_text.starts_with('+'))
        exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

    if (exponent < -4 || exponent >= 16) {
        rendered += digits[0];
        if (digits.size() > 1) {
            rendered += '.';
            rendered.append(digits, 1);
        }
        rendered += 'e';
        rendered += std::to_string(exponent);
        return rendered;
    }
    if (exponent < 0) {
        rendered += "0.";
        rendered.append(static_cast<std::size_t>(-exponent - 1), '0');
        rendered += digits;
        return rendered;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        rendered += digits;
        rendered.append(whole - digits.size(), '0');
        rendered += ".0";
    } else {
        rendered.append(digits, 0, whole);
        rendered += '.';
        rendered.append(digits, whole);
    }
    return rendered;
}

template <typename Floating>
std::string render_any_floating(Floating value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    return render_finite(value);
}

}  // namespace

std::string render_character(char32_t code_point) {
    std::string out = "'";
    if (const char* escape = character_escape(code_point)) {
        out += escape;
    } else if (code_point >= 0x20 && code_point <= 0x7E) {
        out += static_cast<char>(code_point);
    } else if (code_point >= 0x80 && is_printable(code_point) &&
               !is_grapheme_extender(code_point)) {
        append_utf8(out, code_point);
    } else {
        append_hex_escape(out, code_point);
    }
    out += '\'';
    return out;
}

std::string render_code_unit(unsigned char byte) {
    if (byte < 0x80)
        return render_character(byte);
    static constexpr char kDigits[] = "0123456789abcdef";
    return {'\'', '\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF], '\''};
}

std::string render_integer(long long value) {
    return std::to_string(value);
}

std::string render_integer(unsigned long long value) {
    return std::to_string(value);
}

std::string render_floating(float value) {
    return render_any_floating(value);
}

std::string render_floating(double value) {
    return render_any_floating(value);
}

std::string render_floating(long double value) {
    return render_any_floating(value);
}

std::string render_address(std::uintptr_t address) {
    if (address == 0)
        return "nullptr";
    char text[2 + 2 * sizeof address + 1];
    const auto [end, error] = std::to_chars(text + 2, text + sizeof text, address, 16);
    static_cast<void>(error);  // the buffer holds every value
    text[0] = '0';
    text[1] = 'x';
    return std::string(text, end);
}

std::string render_streamed(void (*write)(std::ostream&, const void*), const void* value) {
    std::ostringstream out;
    write(out, value);
    return std::move(out).str();
}

}  // namespace detail

}  // namespace run_front_end
