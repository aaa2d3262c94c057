/*
 * Converts between bytes and code points. The validity check and the lossy copy both call
 * decode_utf8 in a loop until the position reaches the end, so they rely on it moving forward by
 * at least one byte on every call, bad input included.
 */
#include "utf8.h"

#include <cstdint>

namespace run_front_end {

DecodedCharacter decode_utf8(std::string_view bytes, std::size_t& position) {
    const auto byte_at = [&](std::size_t index) { return static_cast<std::uint8_t>(bytes[index]); };
    const std::uint8_t lead = byte_at(position);
    if (lead < 0x80) {
        ++position;
        return {lead, true};
    }
    std::size_t length = 0;
    char32_t value = 0;
    // Four lead bytes narrow this range: E0 and F0 to refuse overlong forms, ED to refuse
    // surrogates, F4 to refuse values above U+10FFFF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        // A stray continuation byte, C0, C1 or F5 and above can start no sequence, so it is
        // consumed alone.
        ++position;
        return {kReplacement, false};
    }
    std::size_t index = position + 1;
    for (std::size_t i = 1; i < length; ++i, ++index) {
        if (index >= bytes.size()) {
            position = index;
            return {kReplacement, false};
        }
        const std::uint8_t next = byte_at(index);
        const std::uint8_t min = i == 1 ? low : std::uint8_t{0x80};
        const std::uint8_t max = i == 1 ? high : std::uint8_t{0xBF};
        if (next < min || next > max) {
            // The byte that does not fit is left for the next call, as it may start a character:
            // C3 41 gives a replacement, then "A".
            position = index;
            return {kReplacement, false};
        }
        // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (next & 0x3Fu);
    }
    position = index;
    return {value, true};
}

void append_utf8(std::string& out, char32_t code_point) {
    const auto push = [&](std::uint32_t byte) { out += static_cast<char>(byte); };
    std::uint32_t c = code_point;
    // Without this a surrogate would be written as three bytes that decode_utf8 refuses.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = kReplacement;
    if (c < 0x80) {
        push(c);
    } else if (c < 0x800) {
        push(0xC0 | (c >> 6));
        push(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        push(0xE0 | (c >> 12));
        push(0x80 | ((c >> 6) & 0x3F));
        push(0x80 | (c & 0x3F));
    } else {
        push(0xF0 | (c >> 18));
        push(0x80 | ((c >> 12) & 0x3F));
        push(0x80 | ((c >> 6) & 0x3F));
        push(0x80 | (c & 0x3F));
    }
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t position = 0;
    while (position < bytes.size()) {
        // The flag decides, not the code point: a U+FFFD that is really in the text decodes as
        // valid.
        if (!decode_utf8(bytes, position).valid)
            return false;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t position = 0;
    while (position < bytes.size()) {
        const std::size_t start = position;
        if (decode_utf8(bytes, position).valid) {
            out.append(bytes.substr(start, position - start));
        } else {
            append_utf8(out, kReplacement);
        }
    }
    return out;
}

}  // namespace run_front_end
