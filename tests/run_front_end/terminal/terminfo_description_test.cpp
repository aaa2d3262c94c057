#include "terminfo_description.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "terminfo_capabilities.h"
#include "terminfo_test_support.h"

namespace run_front_end {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using namespace terminfo_test;

// Parses from a buffer of exactly the given size, so that the address sanitizer notices a
// read past its end.
std::optional<TerminalDescription> parse_exact(std::string_view bytes) {
    const auto buffer = std::make_unique<char[]>(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    return parse_terminfo(std::string_view(buffer.get(), bytes.size()));
}

TEST(TerminfoReaderTest, ReadsEverySectionOfTheLegacyLayout) {
    CompiledDescription compiled;
    compiled.names = "ansi-like|alias|An ANSI-like terminal";
    compiled.booleans = {{0, 0}, {kAutoRightMarginIndex, 1}, {2, 0376}};
    compiled.number(0, 80).number(2, -2).number(kColorsIndex, 8);
    compiled.string(kSgr0Index, "\x1b[m")
        .string(kSetafIndex, "\x1b[3%p1%dm")
        .string(kSetabIndex, std::nullopt)
        .string(kOpIndex, "");

    const auto description = parse_exact(compiled.bytes());
    ASSERT_TRUE(description);
    EXPECT_EQ(description->names,
              (std::vector<std::string>{"ansi-like", "alias", "An ANSI-like terminal"}));
    EXPECT_TRUE(description->boolean_capability("am"));
    EXPECT_FALSE(description->boolean_capability("bw"));   // stored 0
    EXPECT_FALSE(description->boolean_capability("xsb"));  // cancelled
    EXPECT_FALSE(description->boolean_capability("xhp"));  // past the stored booleans
    EXPECT_EQ(description->numeric_capability("cols"), 80);
    EXPECT_EQ(description->numeric_capability("it"), std::nullopt);     // absent
    EXPECT_EQ(description->numeric_capability("lines"), std::nullopt);  // cancelled
    EXPECT_EQ(description->numeric_capability("colors"), 8);
    EXPECT_EQ(description->numeric_capability("pairs"), std::nullopt);  // past the numbers
    EXPECT_EQ(description->string_capability("sgr0"), "\x1b[m");
    EXPECT_EQ(description->string_capability("setaf"), "\x1b[3%p1%dm");
    EXPECT_EQ(description->string_capability("setab"), std::nullopt);  // cancelled
    EXPECT_EQ(description->string_capability("sgr"), std::nullopt);    // absent
    EXPECT_EQ(description->string_capability("op"), "");               // present, empty
    EXPECT_EQ(description->string_capability("no-such-capability"), std::nullopt);
    EXPECT_EQ(description->numeric_capability("setaf"), std::nullopt);  // wrong kind
}

// The extended-number layout, written out byte by byte: magic 01036, names "x32|wide",
// booleans {am}, then (names + booleans odd: one padding byte) three 32-bit numbers, of
// which colors (position 13) is not reachable with three, so the numbers are cols =
// 0x01000000, it = absent, lines = cancelled; two string offsets: bel = "\a" and cr
// cancelled.
TEST(TerminfoReaderTest, ReadsThe32BitNumberLayout) {
    const std::string bytes =
        "\x1e\x02"  // magic 01036
        "\x09\x00"  // names: 9 bytes with the NUL
        "\x02\x00"  // 2 booleans
        "\x03\x00"  // 3 numbers
        "\x02\x00"  // 2 string offsets
        "\x02\x00"  // string table: 2 bytes
        "x32|wide\0"s
        "\x00\x01"s  // bw = 0, am = 1
        "\x00"s      // padding: 12 + 9 + 2 is odd
        "\x00\x00\x00\x01"s
        "\xff\xff\xff\xff"
        "\xfe\xff\xff\xff"
        "\xff\xff"  // cbt absent
        "\x00\x00"  // bel at 0
        "\x07\x00"s;
    const auto description = parse_exact(bytes);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->names, (std::vector<std::string>{"x32", "wide"}));
    EXPECT_TRUE(description->boolean_capability("am"));
    EXPECT_EQ(description->numeric_capability("cols"), 0x01000000);
    EXPECT_EQ(description->numeric_capability("it"), std::nullopt);
    EXPECT_EQ(description->numeric_capability("lines"), std::nullopt);
    EXPECT_EQ(description->string_capability("cbt"), std::nullopt);
    EXPECT_EQ(description->string_capability("bel"), "\a");
}

TEST(TerminfoReaderTest, NumbersOfBothWidthsKeepTheirSign) {
    for (const bool wide : {false, true}) {
        CompiledDescription compiled;
        compiled.wide_numbers = wide;
        compiled.number(kColorsIndex, wide ? 0x7fffffff : 0x7fff);
        const auto description = parse_exact(compiled.bytes());
        ASSERT_TRUE(description) << wide;
        EXPECT_EQ(description->numeric_capability("colors"), wide ? 0x7fffffff : 0x7fff);
    }
}

TEST(TerminfoReaderTest, AlignsTheNumbersOnAnEvenByte) {
    // Names and booleans of odd and of even total length: a padding byte only for odd.
    for (const std::string names : {"ab", "abc"}) {
        CompiledDescription compiled;
        compiled.names = names;
        compiled.booleans = {{0, 1}};
        compiled.number(0, 0x0102);
        compiled.string(0, "s");
        const auto description = parse_exact(compiled.bytes());
        ASSERT_TRUE(description) << names;
        EXPECT_EQ(description->numeric_capability("cols"), 0x0102) << names;
        EXPECT_EQ(description->string_capability("cbt"), "s") << names;
    }
}

TEST(TerminfoReaderTest, IgnoresWhatFollowsTheStringTable) {
    const std::string bytes = ansi_description().bytes() + "\x01\x00\x02\x00garbage"s;
    const auto description = parse_exact(bytes);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->string_capability("setab"), "\x1b[4%p1%dm");
}

TEST(TerminfoReaderTest, EveryTruncationIsRejected) {
    const std::string whole = ansi_description().bytes();
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(parse_exact(whole.substr(0, size))) << size << " of " << whole.size();
    EXPECT_TRUE(parse_exact(whole));
}

// Byte surgery on a valid legacy file: names "t" (2 bytes), no booleans, one number
// (colors would need 14; cols here), two string offsets, a 4-byte table "ab\0c\0"...
std::string small_file() {
    CompiledDescription compiled;
    compiled.names = "t";
    compiled.number(0, 80);
    compiled.string(0, "ab").string(1, "c");
    return compiled.bytes();
}
// Offsets into small_file(): header 0..11, names 12..13, numbers 14..15, string offsets
// 16..19, table 20..24 ("ab\0c\0").
constexpr std::size_t kNamesAt = 12;
constexpr std::size_t kNumberAt = 14;
constexpr std::size_t kOffsetsAt = 16;
constexpr std::size_t kTableAt = 20;

std::string patched(std::size_t at, std::string_view replacement) {
    std::string bytes = small_file();
    bytes.replace(at, replacement.size(), replacement);
    return bytes;
}

TEST(TerminfoReaderTest, RejectsFilesThatBreakTheLayout) {
    ASSERT_TRUE(parse_exact(small_file()));
    ASSERT_EQ(small_file().size(), kTableAt + 5);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"bad magic", patched(0, "\x1b\x01"sv)},
        {"magic in the wrong byte order", patched(0, "\x01\x1a"sv)},
        {"negative names size", patched(2, "\xff\xff"sv)},
        {"negative boolean count", patched(4, "\xfe\xff"sv)},
        {"negative number count", patched(6, "\xff\xff"sv)},
        {"negative string count", patched(8, "\xff\xff"sv)},
        {"negative table size", patched(10, "\xff\xff"sv)},
        {"names size past the end", patched(2, "\x00\x10"sv)},
        {"string count past the end", patched(8, "\x40\x00"sv)},
        {"table size past the end", patched(10, "\x06\x00"sv)},
        {"names without their NUL", patched(kNamesAt + 1, "u"sv)},
        {"number below -2", patched(kNumberAt, "\xfd\xff"sv)},
        {"offset below -2", patched(kOffsetsAt, "\xfd\xff"sv)},
        {"offset at the table's end", patched(kOffsetsAt, "\x05\x00"sv)},
        {"offset far past the table", patched(kOffsetsAt + 2, "\xff\x7f"sv)},
        {"string without its NUL", patched(kTableAt + 4, "d"sv)},
        {"table shortened so the last string loses its NUL", patched(10, "\x04\x00"sv)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(parse_exact(c.bytes)) << c.what;
}

TEST(TerminfoReaderTest, RejectsBooleansOtherThanTrueFalseAndCancelled) {
    for (const int value : {2, 0x7f, 0xff}) {
        CompiledDescription compiled;
        compiled.booleans = {{0, static_cast<unsigned char>(value)}};
        EXPECT_FALSE(parse_exact(compiled.bytes())) << value;
    }
}

TEST(TerminfoReaderTest, ReadsAFileAndFailsQuietlyWithoutOne) {
    ScratchDirectory scratch;
    const auto file = scratch.write("a/ansi", ansi_description().bytes());
    const auto description = read_terminfo_file(file);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->numeric_capability("colors"), 8);
    EXPECT_FALSE(read_terminfo_file(scratch.path() / "a" / "missing"));
    EXPECT_FALSE(read_terminfo_file(scratch.path() / "a"));  // a directory
}

TEST(TerminfoDescriptionTest, SettingByNameReachesTheSameCapabilities) {
    TerminalDescription description;
    EXPECT_TRUE(description.set_number("colors", 256));
    EXPECT_TRUE(description.set_string("setaf", "x"));
    EXPECT_TRUE(description.set_boolean("bce", true));
    EXPECT_FALSE(description.set_string("unknown", "x"));
    EXPECT_EQ(description.numeric_capability("colors"), 256);
    EXPECT_EQ(description.string_capability("setaf"), "x");
    EXPECT_TRUE(description.boolean_capability("bce"));
    EXPECT_EQ(description.strings.size(), kSetafIndex + 1);
    EXPECT_TRUE(description.set_string("setaf", std::nullopt));
    EXPECT_EQ(description.string_capability("setaf"), std::nullopt);
}

#ifndef _WIN32

// Runs a shell command; its exit status, or -1 when it could not be run.
int run_command(const std::string& command) {
    return std::system(command.c_str());
}

// tic, an independent compiler of the format, places every standard capability where the
// reader's name tables expect it: strings and numbers carry values that name them, and the
// booleans are found by compiling one description per bit of their position.
TEST(TerminfoCapabilityOrderTest, AgreesWithTheCompilerFromTheSystem) {
    if (run_command("tic -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tic is not installed";
    ScratchDirectory scratch;
    const auto compile = [&](const std::string& body) {
        scratch.write("entry.src", "probe|capability order probe,\n" + body);
        const std::string command =
            "tic -o '" + scratch.text() + "' '" + scratch.text() + "/entry.src' >/dev/null 2>&1";
        EXPECT_EQ(run_command(command), 0);
        return read_terminfo_file(scratch.path() / "p" / "probe");
    };

    std::string body;
    for (const auto name : terminfo::kStringNames)
        body += "\t" + std::string(name) + "=<" + std::string(name) + ">,\n";
    for (std::size_t i = 0; i < terminfo::kNumberNames.size(); ++i)
        body +=
            "\t" + std::string(terminfo::kNumberNames[i]) + "#" + std::to_string(1000 + i) + ",\n";
    const auto all = compile(body);
    ASSERT_TRUE(all);
    for (const auto name : terminfo::kStringNames)
        EXPECT_EQ(all->string_capability(name), "<" + std::string(name) + ">");
    for (std::size_t i = 0; i < terminfo::kNumberNames.size(); ++i)
        EXPECT_EQ(all->numeric_capability(terminfo::kNumberNames[i]),
                  static_cast<std::int32_t>(1000 + i));

    for (std::size_t bit = 0; (terminfo::kBooleanCount + 1) >> bit != 0; ++bit) {
        std::string flags;
        for (std::size_t i = 0; i < terminfo::kBooleanCount; ++i) {
            if ((i + 1) >> bit & 1)
                flags += "\t" + std::string(terminfo::kBooleanNames[i]) + ",\n";
        }
        const auto some = compile(flags);
        ASSERT_TRUE(some);
        for (std::size_t i = 0; i < terminfo::kBooleanCount; ++i) {
            EXPECT_EQ(some->boolean_capability(terminfo::kBooleanNames[i]),
                      ((i + 1) >> bit & 1) != 0)
                << terminfo::kBooleanNames[i] << " bit " << bit;
        }
    }
}

#endif  // _WIN32

}  // namespace
}  // namespace run_front_end
