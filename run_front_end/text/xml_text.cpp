/*
 * Makes text fit for XML attributes and CDATA sections. Both forms start from xml_character_text,
 * which repairs the UTF-8 and replaces forbidden characters, and then apply their own markup, so
 * the later steps see only permitted characters.
 */
#include "xml_text.h"

#include <cstddef>
#include <utility>

#include "utf8.h"

namespace run_front_end {
namespace {

bool is_forbidden_control(unsigned char byte) {
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// U+FFFE and U+FFFF in UTF-8.
bool is_noncharacter_at(std::string_view text, std::size_t position) {
    return text.substr(position, 2) == "\xEF\xBF" && position + 2 < text.size() &&
           (text[position + 2] == '\xBE' || text[position + 2] == '\xBF');
}

// Inserted text is not searched again, so `to` may contain `from`. `from` must not be empty, or
// start would never advance.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string::npos;
         found = text.find(from, start)) {
        result.append(text, start, found - start);
        result.append(to);
        start = found + from.size();
    }
    result.append(text, start);
    text = std::move(result);
}

}  // namespace

std::string xml_character_text(std::string_view text) {
    const std::string decoded = utf8_lossy(text);
    std::string safe;
    safe.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const auto byte = static_cast<unsigned char>(decoded[i]);
        if (is_forbidden_control(byte)) {
            append_utf8(safe, kReplacement);
        } else if (byte == 0xEF && is_noncharacter_at(decoded, i)) {
            append_utf8(safe, kReplacement);
            // Skips the other two bytes of the three-byte character; the loop's own step passes
            // the first.
            i += 2;
        } else {
            safe.push_back(decoded[i]);
        }
    }
    return safe;
}

std::string xml_attribute_text(std::string_view text) {
    const std::string safe = xml_character_text(text);
    std::string escaped;
    escaped.reserve(safe.size());
    for (const char c : safe) {
        switch (c) {
            case '&':
                escaped.append("&amp;");
                break;
            case '<':
                escaped.append("&lt;");
                break;
            case '"':
                escaped.append("&quot;");
                break;
            // An XML parser turns a literal line feed in an attribute into a space; the reference
            // keeps it.
            case '\n':
                escaped.append("&#xA;");
                break;
            default:
                escaped.push_back(c);
        }
    }
    return escaped;
}

std::string cdata_text(std::string_view output) {
    std::string text = xml_character_text(output);
    // Must come first: the next two replacements insert "]]>" themselves, which this one would
    // split again.
    replace_all(text, "]]>", "]]]]><![CDATA[>");
    replace_all(text, "<?", "<]]><![CDATA[?");
    replace_all(text, "\n", "]]>&#xA;<![CDATA[");
    // Adjacent line feeds leave an empty section between them: "a\n\nb" ends up with two
    // references in a row. The outer markers are added afterwards, so a section left empty at
    // either end stays.
    replace_all(text, "<![CDATA[]]>", "");
    return "<![CDATA[" + text + "]]>";
}

}  // namespace run_front_end
