#pragma once

#include <string>
#include <string_view>

namespace run_front_end {

// `text` decoded as UTF-8 with each invalid sequence replaced by U+FFFD, and every character
// that XML 1.0 forbids everywhere (the control characters other than tab, line feed and
// carriage return, U+FFFE and U+FFFF) replaced by U+FFFD too, so that a document holding it
// stays well-formed.
std::string xml_character_text(std::string_view text);

// `text` for an attribute value between double quotes: the characters of
// xml_character_text, with "&" as "&amp;", "<" as "&lt;", "\"" as "&quot;" and a line feed
// as "&#xA;"; everything else unchanged.
std::string xml_attribute_text(std::string_view text);

// Captured output as CDATA sections: the characters of xml_character_text, with every
// "]]>" split across two sections, every "<?" too, every line feed written as "&#xA;"
// between sections, and empty sections removed, e.g. "x\n" gives
// "<![CDATA[x]]>&#xA;<![CDATA[]]>".
std::string cdata_text(std::string_view output);

}  // namespace run_front_end
