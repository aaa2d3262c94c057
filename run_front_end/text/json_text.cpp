/*
 * Escapes text for JSON strings in one pass, copying stretches of plain bytes whole and rewriting
 * only the bytes between them. json_string_content repairs the UTF-8 first; json_escape alone lets
 * malformed bytes through.
 */
#include "json_text.h"

#include <cstddef>

#include "utf8.h"

namespace run_front_end {

namespace {

// The escape for `byte`, or an empty view when it is copied as it is. Escapes of the form
// \u00xx are written by the caller.
std::string_view short_escape(unsigned char byte) {
    switch (byte) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case 0x08:
            return "\\b";
        case 0x09:
            return "\\t";
        case 0x0A:
            return "\\n";
        case 0x0C:
            return "\\f";
        case 0x0D:
            return "\\r";
        default:
            return {};
    }
}

bool needs_escape(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\';
}

}  // namespace

std::string json_escape(std::string_view text) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!needs_escape(byte))
            continue;
        // Copies the plain bytes since the last escape, which are none when two escapes follow
        // each other.
        escaped.append(text.substr(run_start, i - run_start));
        run_start = i + 1;
        const std::string_view short_form = short_escape(byte);
        if (!short_form.empty()) {
            escaped.append(short_form);
        } else {
            escaped.append("\\u00");
            // One digit for each half of the byte: 0x1B gives 1 and b, so the escape ends in 001b.
            escaped.push_back(hex_digits[byte >> 4]);
            escaped.push_back(hex_digits[byte & 0x0F]);
        }
    }
    // After a final escaped byte run_start equals the size, for which substr still gives an empty
    // view.
    escaped.append(text.substr(run_start));
    return escaped;
}

std::string json_string_content(std::string_view text) {
    return json_escape(utf8_lossy(text));
}

}  // namespace run_front_end
