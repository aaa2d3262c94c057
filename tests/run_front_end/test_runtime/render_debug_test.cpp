#include "run_front_end/render_debug.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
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

// Types of a suite's own, each with one way of being shown.
enum class Port : unsigned short { Http = 80 };
enum class Grade : char { A = 'A' };
enum Unscoped : int { kMinusTwo = -2 };
enum class Streamed { On };
std::ostream& operator<<(std::ostream& out, Streamed) {
    return out << "Streamed::On";
}

struct Money {
    long cents;
    friend std::ostream& operator<<(std::ostream& out, const Money& money) {
        return out << money.cents / 100 << "." << money.cents % 100 << " EUR";
    }
};

// A range that prints itself: its operator<< is what its author wants to see.
struct Shelf {
    std::vector<int> items;
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
    friend std::ostream& operator<<(std::ostream& out, const Shelf& shelf) {
        return out << "Shelf of " << shelf.items.size();
    }
};

// A range with an operator<< and a hook: the hook wins.
struct Hooked : Shelf {};
std::string_view debug_text(const Hooked&) {
    return "hooked";
}

// Throws when made, to leave a variant without a value (the text member keeps the standard
// library from making it aside first, as it may for a trivially copyable type).
struct Throwing {
    std::string text;
    Throwing() { throw std::runtime_error("no"); }
};
std::string_view debug_text(const Throwing&) {
    return "Throwing";
}

std::variant<int, Throwing> valueless_variant() {
    std::variant<int, Throwing> value;
    try {
        value.emplace<Throwing>();
    } catch (const std::runtime_error&) {
    }
    return value;
}

struct RenderCase {
    const char* what;
    std::string rendered;
    std::string expected;
};

TEST(RenderDebugValueTest, EveryTypeFamilyRendersAsTabulated) {
    const char text_buffer[8] = "ab\0cd";
    const char unterminated[2] = {'h', 'i'};
    const char* no_text = nullptr;
    int* no_int = nullptr;
    const RenderCase cases[] = {
        {"integers, in decimal, of every width and signedness",
         render_debug(std::numeric_limits<std::int8_t>::min()) + " " +
             render_debug(std::numeric_limits<std::uint8_t>::max()) + " " +
             render_debug(std::int16_t{-300}) + " " + render_debug(std::uint16_t{65535}) + " " +
             render_debug(2 + 2) + " " + render_debug(std::numeric_limits<std::int64_t>::min()) +
             " " + render_debug(std::numeric_limits<std::uint64_t>::max()) + " " +
             render_debug(std::size_t{0}),
         "-128 255 -300 65535 4 -9223372036854775808 18446744073709551615 0"},
        {"bool", render_debug(true) + " " + render_debug(false), "true false"},
        {"characters: quoted, with the escapes of texts but for the quotes",
         render_debug('a') + render_debug('\'') + render_debug('"') + render_debug('\\') +
             render_debug('\0') + render_debug('\t') + render_debug('\x7f') +
             render_debug(static_cast<char>(0xE9)),
         R"('a''\'''"''\\''\0''\t''\u{7f}''\xe9')"},
        {"wide characters: code points, copied or escaped as in texts",
         render_debug(U'\u00e9') + render_debug(U'\u0301') + render_debug(char16_t{0xD800}) +
             render_debug(L'w') + render_debug(u8'x') +
             render_debug(static_cast<char32_t>(0x110000)),
         "'\xc3\xa9''\\u{301}''\\u{d800}''w''x''\\u{110000}'"},
        {"floating point: the shortest decimal that reads back",
         render_debug(0.1 + 0.2) + " " + render_debug(0.3) + " " + render_debug(1.0) + " " +
             render_debug(-0.0) + " " + render_debug(123.456) + " " + render_debug(1e15) + " " +
             render_debug(1e16) + " " + render_debug(0.0001) + " " + render_debug(0.00001) + " " +
             render_debug(-1.5e-7) + " " + render_debug(0.1f) + " " + render_debug(16777216.0f) +
             " " + render_debug(0.1L) + " " + render_debug(std::numeric_limits<double>::max()) +
             " " + render_debug(std::numeric_limits<double>::denorm_min()),
         "0.30000000000000004 0.3 1.0 -0.0 123.456 1000000000000000.0 1e16 0.0001 1e-5 -1.5e-7 "
         "0.1 16777216.0 0.1 1.7976931348623157e308 5e-324"},
        {"floating point without a number",
         render_debug(std::numeric_limits<double>::infinity()) + " " +
             render_debug(-std::numeric_limits<float>::infinity()) + " " +
             render_debug(std::nan("")),
         "inf -inf NaN"},
        {"enumerations: the hook, a scoped one's operator<<, else the underlying number",
         render_debug(Light::Red) + " " + render_debug(Streamed::On) + " " +
             render_debug(Port::Http) + " " + render_debug(Grade::A) + " " +
             render_debug(kMinusTwo),
         "Red Streamed::On 80 65 -2"},
        {"pointers: the address in hexadecimal; null pointers",
         render_debug(reinterpret_cast<const int*>(std::uintptr_t{0x7ffd5a1c})) + " " +
             render_debug(no_int) + " " + render_debug(nullptr),
         "0x7ffd5a1c nullptr nullptr"},
        {"texts: std::string, std::string_view, char pointers and arrays",
         render_debug(std::string("a\"b")) + render_debug(std::string_view("sv")) +
             render_debug(static_cast<const char*>("ptr")) + render_debug(text_buffer) +
             render_debug(unterminated) + render_debug(no_text),
         R"("a\"b""sv""ptr""ab""hi"nullptr)"},
        {"std::optional: the value, or nullopt; std::nullopt itself",
         render_debug(std::optional<int>(3)) + " " + render_debug(std::optional<int>()) + " " +
             render_debug(std::optional<std::string>("x")) + " " + render_debug(std::nullopt),
         "3 nullopt \"x\" nullopt"},
        {"std::pair and std::tuple",
         render_debug(std::pair<int, std::string>(1, "a")) + " " + render_debug(std::tuple<>()) +
             " " + render_debug(std::tuple<int, double, bool>(1, 2.5, false)),
         "(1, \"a\") () (1, 2.5, false)"},
        {"std::variant: the held alternative",
         render_debug(std::variant<int, std::string>("v")) + " " +
             render_debug(std::variant<int, std::string>(4)) + " " +
             render_debug(std::variant<std::monostate, int>()) + " " +
             render_debug(valueless_variant()),
         "\"v\" 4 monostate valueless"},
        {"ranges: the list form",
         render_debug(std::vector<int>{}) + render_debug(std::set<int>{3, 1}) +
             render_debug(std::array<char, 2>{'x', 'y'}) + render_debug(std::deque<bool>{true}) +
             render_debug(std::vector<std::vector<int>>{{1, 2}, {}}) +
             render_debug(std::vector<std::pair<int, int>>{{1, 2}}),
         "[][1, 3]['x', 'y'][true][[1, 2], []][(1, 2)]"},
        {"key/value ranges",
         render_debug(std::map<std::string, int>{{"b", 2}, {"a", 1}}) + " " +
             render_debug(std::map<int, int>{}) + " " +
             render_debug(std::unordered_map<int, std::optional<int>>{{1, std::nullopt}}) + " " +
             render_debug(std::multimap<int, char>{{1, 'a'}, {1, 'b'}}),
         "{\"a\": 1, \"b\": 2} {} {1: nullopt} {1: 'a', 1: 'b'}"},
        {"operator<<, also before a type's range form; the hook before both",
         render_debug(Money{1250}) + " " + render_debug(Shelf{{1, 2}}) + " " +
             render_debug(Hooked{}) + " " + render_debug(std::vector<Money>{{5}}),
         "12.50 EUR Shelf of 2 hooked [0.5 EUR]"},
    };
    for (const RenderCase& c : cases)
        EXPECT_EQ(c.rendered, c.expected) << c.what;
}

// No rendering, and no operator<< of its own.
struct Unshown {
    int value = 0;
};

// What a row test asks before it shows its row: whether render_debug takes the type with
// every part it would show, so that a row with a part that has no rendering still builds.
TEST(RenderDebugValueTest, RenderableOnlyWhenEveryShownPartRenders) {
    static_assert(detail::renderable<std::pair<std::string, int>>);
    static_assert(detail::renderable<std::map<int, std::optional<std::variant<int, Money>>>>);
    static_assert(detail::renderable<Shelf>);  // its operator<<, whatever its elements
    static_assert(detail::renderable<std::nullopt_t>);
    static_assert(!detail::renderable<Unshown>);
    static_assert(!detail::renderable<std::pair<std::string, Unshown>>);
    static_assert(!detail::renderable<std::tuple<int, std::tuple<Unshown>>>);
    static_assert(!detail::renderable<std::vector<Unshown>>);
    static_assert(!detail::renderable<std::map<int, Unshown>>);
    static_assert(!detail::renderable<std::optional<Unshown>>);
    static_assert(!detail::renderable<std::variant<int, Unshown>>);
    SUCCEED();
}

}  // namespace
}  // namespace run_front_end
