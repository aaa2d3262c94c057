#include "run_front_end/render_debug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "unicode_classes.h"
#include "utf8.h"

namespace run_front_end {
namespace {

using namespace std::string_literals;

std::string hex(char32_t code_point) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
    return text;
}

std::string utf8(char32_t code_point) {
    std::string out;
    append_utf8(out, code_point);
    return out;
}

TEST(UnicodeClassesTest, ClassifiesAsTheCharacterDatabaseSays) {
    const struct {
        char32_t code_point;
        bool printable;
        bool extender;
    } cases[] = {
        {0x20, true, false},         // blank: the one printable space separator
        {0x41, true, false},         // Latin A
        {0x7E, true, false},         // tilde
        {0x7F, false, false},        // Cc, delete
        {0x80, false, false},        // Cc, first C1 control
        {0x9F, false, false},        // Cc, last C1 control
        {0xA0, false, false},        // Zs, no-break space
        {0xA1, true, false},         // Po, inverted exclamation mark
        {0xAD, false, false},        // Cf, soft hyphen
        {0xE9, true, false},         // Ll, e with acute
        {0x300, true, true},         // Mn, the first combining mark
        {0x301, true, true},         // Mn, combining acute
        {0x36F, true, true},         // Mn
        {0x370, true, false},        // Lu
        {0x378, false, false},       // unassigned
        {0x488, true, true},         // Me, enclosing mark
        {0x600, false, false},       // Cf, Arabic number sign
        {0x903, true, false},        // Mc without Grapheme_Extend
        {0x9BE, true, true},         // Mc with Grapheme_Extend
        {0x1680, false, false},      // Zs, Ogham space mark
        {0x2000, false, false},      // Zs, en quad
        {0x200A, false, false},      // Zs, hair space
        {0x200B, false, false},      // Cf, zero width space
        {0x200C, false, true},       // Cf with Grapheme_Extend, zero width non-joiner
        {0x200D, false, false},      // Cf, zero width joiner
        {0x2028, false, false},      // Zl
        {0x2029, false, false},      // Zp
        {0x202F, false, false},      // Zs, narrow no-break space
        {0x205F, false, false},      // Zs, medium mathematical space
        {0x3000, false, false},      // Zs, ideographic space
        {0x302E, true, true},        // Mc with Grapheme_Extend
        {0x3042, true, false},       // Lo, Hiragana a
        {0x4E00, true, false},       // Lo, first of a range listed by its two ends
        {0x5000, true, false},       // Lo, inside that range
        {0x9FFF, true, false},       // Lo, its last
        {0xAC00, true, false},       // Lo, first Hangul syllable (a listed range)
        {0xB000, true, false},       // Lo, inside it
        {0xD7A3, true, false},       // Lo, last Hangul syllable
        {0xD7A4, false, false},      // unassigned
        {0xD800, false, false},      // Cs, first surrogate
        {0xDFFF, false, false},      // Cs, last surrogate
        {0xE000, false, false},      // Co, first private use
        {0xF8FF, false, false},      // Co
        {0xF900, true, false},       // Lo, compatibility ideograph
        {0xFE0F, true, true},        // Mn, variation selector 16
        {0xFEFF, false, false},      // Cf, byte order mark
        {0xFFFD, true, false},       // So, replacement character
        {0xFFFE, false, false},      // noncharacter
        {0xFFFF, false, false},      // noncharacter
        {0x1D165, true, true},       // Mc with Grapheme_Extend
        {0x1F600, true, false},      // So, grinning face
        {0x20000, true, false},      // Lo, a listed range in plane 2
        {0x25000, true, false},      // Lo, inside it
        {0x2A6DF, true, false},      // Lo, its last
        {0x2A6E0, false, false},     // unassigned
        {0x323AF, true, false},      // Lo, the last ideograph
        {0x323B0, false, false},     // unassigned
        {0xE0001, false, false},     // Cf, language tag
        {0xE0020, false, true},      // Cf with Grapheme_Extend, tag space
        {0xE0100, true, true},       // Mn, variation selector 17
        {0xE01EF, true, true},       // Mn, the last extender
        {0xE01F0, false, false},     // unassigned
        {0xF0000, false, false},     // Co, plane 15 private use
        {0x10FFFD, false, false},    // Co, plane 16 private use
        {0x10FFFF, false, false},    // noncharacter, the last code point
        {0x110000, false, false},    // beyond the code space
        {0xFFFFFFFF, false, false},  // beyond the code space
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_printable(c.code_point), c.printable) << hex(c.code_point);
        EXPECT_EQ(is_grapheme_extender(c.code_point), c.extender) << hex(c.code_point);
    }
}

TEST(UnicodeClassesTest, AsciiIsPrintableFromBlankToTilde) {
    for (char32_t c = 0; c < 0x80; ++c) {
        EXPECT_EQ(is_printable(c), c >= 0x20 && c <= 0x7E) << hex(c);
        EXPECT_FALSE(is_grapheme_extender(c)) << hex(c);
    }
}

TEST(RenderDebugTextTest, RendersAsTabulated) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", R"("")"},
        {"r-1", R"("r-1")"},
        {"recipient:r-1", R"("recipient:r-1")"},
        // a, double quote, backslash, tab, line feed: eleven characters.
        {"a\"\\\t\n", R"("a\"\\\t\n")"},
        {"\r", R"("\r")"},
        {"\0"s, R"("\0")"},
        {"it's", R"("it's")"},
        {"\x01", R"("\u{1}")"},
        {"\x07", R"("\u{7}")"},
        {"\x0b\x0c\x1b\x1f", R"("\u{b}\u{c}\u{1b}\u{1f}")"},
        {"\x7f", R"("\u{7f}")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},  // U+00E9 kept
        {"\xc2\x80", R"("\u{80}")"},         // C1 control
        {"\xc2\x9f", R"("\u{9f}")"},
        {"\xc2\xa0", R"("\u{a0}")"},                                   // no-break space
        {"\xc2\xad", R"("\u{ad}")"},                                   // soft hyphen
        {"\xcc\x81", R"("\u{301}")"},                                  // combining acute alone
        {"e\xcc\x81", R"("e\u{301}")"},                                // also after a base
        {"\xe2\x80\x8b", R"("\u{200b}")"},                             // zero width space
        {"\xe2\x80\xa8", R"("\u{2028}")"},                             // line separator
        {"\xe3\x80\x80", R"("\u{3000}")"},                             // ideographic space
        {"\xee\x80\x80", R"("\u{e000}")"},                             // private use
        {"\xef\xbb\xbf", R"("\u{feff}")"},                             // byte order mark
        {"\xcd\xb8", R"("\u{378}")"},                                  // unassigned
        {"\xf0\xb2\x8e\xb0", R"("\u{323b0}")"},                        // unassigned
        {"\xf3\xa0\x84\x80", R"("\u{e0100}")"},                        // extender
        {"\xf4\x8f\xbf\xbf", R"("\u{10ffff}")"},                       // noncharacter
        {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},                  // U+1F600 kept
        {"\xe4\xb8\x80\xea\xb0\x80", "\"\xe4\xb8\x80\xea\xb0\x80\""},  // U+4E00 U+AC00 kept
        {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},                          // a real U+FFFD kept
        // Copied runs around escapes keep every byte and their order.
        {"ab\x01"
         "cd",
         R"("ab\u{1}cd")"},
        {"x\xc3\xa9y\tz\xe2\x80\x8bw", "\"x\xc3\xa9y\\tz\\u{200b}w\""},
        {"\"\"", R"("\"\"")"},
        {"\\\\n", R"("\\\\n")"},
        {"end\n", R"("end\n")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render_debug(c.text), c.expected) << "text: " << c.text;
    }
}

TEST(RenderDebugTextTest, SpecialCharactersGiveElevenCharacters) {
    const std::string rendered = render_debug("a\"\\\t\n");
    EXPECT_EQ(rendered.size(), 11u);
    EXPECT_EQ(rendered, "\"a\\\"\\\\\\t\\n\"");
}

TEST(RenderDebugTextTest, EveryAsciiCharacterIsCopiedOrEscaped) {
    for (int byte = 0; byte < 0x80; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        std::string expected;
        switch (byte) {
            case 0:
                expected = "\\0";
                break;
            case '\t':
                expected = "\\t";
                break;
            case '\n':
                expected = "\\n";
                break;
            case '\r':
                expected = "\\r";
                break;
            case '"':
                expected = "\\\"";
                break;
            case '\\':
                expected = "\\\\";
                break;
            default: {
                if (byte >= 0x20 && byte <= 0x7E) {
                    expected = text;
                } else {
                    char escape[16];
                    std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(byte));
                    expected = escape;
                }
            }
        }
        EXPECT_EQ(render_debug(text), "\"" + expected + "\"") << "byte " << byte;
    }
}

TEST(RenderDebugTextTest, NonAsciiFollowsTheCharacterClasses) {
    // Whatever the tables say, a character is copied exactly when it is printable and not an
    // extender, and is otherwise escaped with its own code point.
    for (const char32_t c : {0x80u, 0xA0u, 0xE9u, 0x300u, 0x378u, 0x903u, 0x9BEu, 0x200Cu, 0x200Du,
                             0xFEFFu, 0xFFFDu, 0x1F600u, 0xE0020u, 0x10FFFDu}) {
        const std::string rendered = render_debug(utf8(c));
        if (is_printable(c) && !is_grapheme_extender(c)) {
            EXPECT_EQ(rendered, "\"" + utf8(c) + "\"") << hex(c);
        } else {
            char escape[24];
            std::snprintf(escape, sizeof escape, "\"\\u{%x}\"", static_cast<unsigned>(c));
            EXPECT_EQ(rendered, escape) << hex(c);
        }
    }
}

TEST(RenderDebugTextTest, InvalidUtf8IsEscapedAsReplacementPerMaximalSubpart) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"\x80", R"("\u{fffd}")"},
        {"\xff", R"("\u{fffd}")"},
        {"a\xc3", R"("a\u{fffd}")"},  // truncated at the end
        {"\xe2\x82"
         "A",
         R"("\u{fffd}A")"},                                             // truncated, one unit
        {"\xc0\xaf", R"("\u{fffd}\u{fffd}")"},                          // overlong: two units
        {"\xed\xa0\x80", R"("\u{fffd}\u{fffd}\u{fffd}")"},              // surrogate: three units
        {"\xf4\x90\x80\x80", R"("\u{fffd}\u{fffd}\u{fffd}\u{fffd}")"},  // above U+10FFFF
        {"x\xf0\x9f\x98y", R"("x\u{fffd}y")"},
        {"\xef\xbf\xbd\x80", "\"\xef\xbf\xbd\\u{fffd}\""},  // real U+FFFD, then a bad byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render_debug(c.text), c.expected) << "text: " << c.text;
    }
}

TEST(RenderDebugTextTest, OverloadsForOwnedAndLiteralTextsAgree) {
    const std::string owned = "tab\there";
    EXPECT_EQ(render_debug(owned), R"("tab\there")");
    EXPECT_EQ(render_debug("tab\there"), R"("tab\there")");
    EXPECT_EQ(render_debug(std::string_view(owned)), R"("tab\there")");
}

enum class Light { Red, Green };

std::string_view debug_text(Light light) {
    return light == Light::Red ? "Red" : "Green";
}

TEST(RenderDebugListTest, RendersAsTabulated) {
    const struct {
        std::vector<std::string> list;
        std::string expected;
    } cases[] = {
        {{}, "[]"},
        {{"recipient:r-1"}, R"(["recipient:r-1"])"},
        {{"recipient:r-1", "recipient:r-1"}, R"(["recipient:r-1", "recipient:r-1"])"},
        {{"", ""}, R"(["", ""])"},
        {{"a, b", "\"]"}, R"(["a, b", "\"]"])"},
        {{"all", "r\n2", "\x01"}, R"(["all", "r\n2", "\u{1}"])"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render_debug(c.list), c.expected);
    }
}

TEST(RenderDebugStateTest, StatesRenderAsTheirNamesWithoutQuotes) {
    EXPECT_EQ(render_debug(Light::Red), "Red");
    EXPECT_EQ(render_debug(Light::Green), "Green");
    EXPECT_EQ(render_debug(std::vector<Light>{Light::Green, Light::Red}), "[Green, Red]");
}

}  // namespace
}  // namespace run_front_end
