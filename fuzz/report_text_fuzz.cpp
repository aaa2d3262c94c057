// Fuzzes the text forms that carry captured test output into the machine-readable reports.
// Input: the captured output, any bytes. Every form must be valid UTF-8 without a character
// XML forbids; the CDATA form must hold "]]>" only where a section ends, and the attribute
// and JSON forms no raw character that would end their quotes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json_text.h"
#include "utf8.h"
#include "xml_text.h"

using namespace run_front_end;

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

bool has_forbidden_xml_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return true;
        if (text.substr(i, 3) == "\xEF\xBF\xBE" || text.substr(i, 3) == "\xEF\xBF\xBF")
            return true;
    }
    return false;
}

// Every "<![CDATA[" opens a section that the next "]]>" closes; between sections stand only
// line-feed references.
bool is_well_formed_cdata(std::string_view text) {
    constexpr std::string_view open = "<![CDATA[";
    constexpr std::string_view close = "]]>";
    constexpr std::string_view line_feed = "&#xA;";
    std::size_t position = 0;
    while (position < text.size()) {
        if (text.substr(position, line_feed.size()) == line_feed) {
            position += line_feed.size();
            continue;
        }
        if (text.substr(position, open.size()) != open)
            return false;
        const std::size_t end = text.find(close, position + open.size());
        if (end == std::string_view::npos)
            return false;
        position = end + close.size();
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view output(reinterpret_cast<const char*>(data), size);

    const std::string cdata = cdata_text(output);
    require(is_valid_utf8(cdata) && !has_forbidden_xml_character(cdata));
    require(is_well_formed_cdata(cdata));

    const std::string attribute = xml_attribute_text(output);
    require(is_valid_utf8(attribute) && !has_forbidden_xml_character(attribute));
    require(attribute.find_first_of("\"<\n") == std::string::npos);

    const std::string json = json_string_content(output);
    require(is_valid_utf8(json));
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto byte = static_cast<unsigned char>(json[i]);
        require(byte >= 0x20 && byte != 0x7F);
        if (byte == '\\') {
            ++i;  // the escaped character
        } else {
            require(byte != '"');
        }
    }
    return 0;
}
