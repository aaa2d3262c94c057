/*
 * Pins how program output is written as CDATA and how text is written into an XML attribute. Both
 * replace characters that XML forbids, and invalid UTF-8, with U+FFFD, but they differ in how they
 * treat markup: CDATA is split into sections, attributes use entities.
 */
#include "xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace run_front_end {
namespace {

using namespace std::string_literals;

// U+FFFD in UTF-8. Being a plain pointer, it can only be joined with + to a std::string, hence the
// s suffix on the literals beside it.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

TEST(CdataText, SplitsWhatCdataCannotHoldAndWritesLineEndsBetweenSections) {
    // A section closes inside "]]>" after the two brackets, and inside "<?" after the "<", so
    // neither sequence appears whole within one section. Line feeds are written as &#xA; outside
    // the sections.
    const struct {
        std::string output;
        std::string expected;
    } cases[] = {
        {"", "<![CDATA[]]>"},
        {"x", "<![CDATA[x]]>"},
        // An output ending in a line feed ends in an empty section.
        {"x\n", "<![CDATA[x]]>&#xA;<![CDATA[]]>"},
        {"\n\n", "<![CDATA[]]>&#xA;&#xA;<![CDATA[]]>"},
        {"a\nb", "<![CDATA[a]]>&#xA;<![CDATA[b]]>"},
        {"end ]]> here", "<![CDATA[end ]]]]><![CDATA[> here]]>"},
        {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
        {"cr\r\n", "<![CDATA[cr\r]]>&#xA;<![CDATA[]]>"},
        {"tab\tand & < > \"", "<![CDATA[tab\tand & < > \"]]>"},
        // Characters XML forbids even in CDATA, and invalid UTF-8, become U+FFFD.
        {"\x1b[31mred\x1b[0m", "<![CDATA["s + kReplacement + "[31mred" + kReplacement + "[0m]]>"},
        {"nul:\0!"s, "<![CDATA[nul:"s + kReplacement + "!]]>"},
        {"\x0b\x0c\x7f", "<![CDATA["s + kReplacement + kReplacement + "\x7f]]>"},
        {"\xff\xfe", "<![CDATA["s + kReplacement + kReplacement + "]]>"},
        {"\xef\xbf\xbe\xef\xbf\xbf", "<![CDATA["s + kReplacement + kReplacement + "]]>"},
        {"caf\xc3\xa9 \xef\xbf\xbd", "<![CDATA[caf\xc3\xa9 \xef\xbf\xbd]]>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cdata_text(c.output), c.expected) << "output: " << c.output;
    }
}

TEST(XmlAttributeText, EscapesWhatEndsOrBreaksAnAttribute) {
    // The quote is escaped but the apostrophe is not, so the result only fits an attribute in
    // double quotes. Tab, carriage return and ">" stay as they are.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"plain", "plain"},
        {"a & b < c > d", "a &amp; b &lt; c > d"},
        {"say \"hi\" 'there'", "say &quot;hi&quot; 'there'"},
        {"line\nnext", "line&#xA;next"},
        {"tab\tcr\r", "tab\tcr\r"},
        {"esc\x1b", "esc"s + kReplacement},
        {"bad\xc3", "bad"s + kReplacement},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xml_attribute_text(c.text), c.expected) << "text: " << c.text;
    }
}

}  // namespace
}  // namespace run_front_end
