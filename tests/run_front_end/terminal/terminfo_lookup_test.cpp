/*
 * Checks how a terminal description is found and loaded: the list of directories to search, the
 * file chosen within them, and the cases where a built-in description takes the place of a file.
 * The directory tests compare lists of strings, while the lookup and load tests create files in a
 * scratch directory and point TERMINFO_DIRS at it. Variables and the home directory are passed in
 * as arguments, so each case states its whole environment.
 */
#include "terminfo_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminfo_test_support.h"

namespace run_front_end {
namespace {

using namespace terminfo_test;
using Strings = std::vector<std::string>;

// The order counts, because the tests compare complete lists. These directories end the search
// when TERMINFO_DIRS is not set.
const Strings kSystemDirectories = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                                    "/boot/system/data/terminfo"};

// Takes head by value so that it can be extended and returned while the shared constant stays as
// it is.
Strings concat(Strings head, const Strings& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(TerminfoDirectoriesTest, FollowTheSearchOrder) {
    const std::optional<std::string> home = "/home/u";
    // An empty entry in TERMINFO_DIRS stands for /usr/share/terminfo, so ":/a::" splits into four
    // entries, three of them that directory. A variable set to nothing therefore differs from one
    // not set: it is a single empty entry and still shuts out the home and system directories. An
    // empty TERMINFO is kept as an empty path, whereas an empty home directory is dropped.
    const struct {
        const char* what;
        FixedEnvironment env;
        std::optional<std::string> home;
        Strings expected;
    } cases[] = {
        {"nothing set", {}, home, concat({"/home/u/.terminfo"}, kSystemDirectories)},
        {"no home directory", {}, std::nullopt, kSystemDirectories},
        {"empty home directory", {}, std::string(), kSystemDirectories},
        {"TERMINFO first",
         {{"TERMINFO", "/t"}},
         home,
         concat({"/t", "/home/u/.terminfo"}, kSystemDirectories)},
        {"TERMINFO_DIRS instead of home and system",
         {{"TERMINFO_DIRS", "/a:/b"}},
         home,
         {"/a", "/b"}},
        {"TERMINFO then TERMINFO_DIRS",
         {{"TERMINFO", "/t"}, {"TERMINFO_DIRS", "/a"}},
         home,
         {"/t", "/a"}},
        {"empty entries",
         {{"TERMINFO_DIRS", ":/a::"}},
         home,
         {"/usr/share/terminfo", "/a", "/usr/share/terminfo", "/usr/share/terminfo"}},
        {"empty TERMINFO_DIRS", {{"TERMINFO_DIRS", ""}}, home, {"/usr/share/terminfo"}},
        {"empty TERMINFO", {{"TERMINFO", ""}}, std::nullopt, concat({""}, kSystemDirectories)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminfo_directories(c.env, c.home), c.expected) << c.what;
}

// Lays out files below a scratch directory and looks names up in them. The files hold just "x", as
// these tests care about which path is found and not about its content.
class TerminfoLookupTest : public ::testing::Test {
  protected:
    // TERMINFO_DIRS naming the given scratch subdirectories, in order.
    FixedEnvironment dirs(const Strings& subdirectories) const {
        std::string value;
        // Joins the entries with ':' and no leading separator, because an empty entry would add a
        // system directory to the search. {"one", "two"} becomes root/one:root/two.
        for (const std::string& subdirectory : subdirectories)
            value += (value.empty() ? "" : ":") + root() + "/" + subdirectory;
        return FixedEnvironment{{"TERMINFO_DIRS", value}};
    }
    std::string root() const { return scratch_.text(); }
    void put(const std::string& relative) const { scratch_.write(relative, "x"); }
    // Returns the path relative to the scratch directory, whose random name would otherwise appear
    // in each expected value.
    std::optional<std::string> find(std::string_view name, const Environment& env,
                                    std::optional<std::string> home = std::nullopt) const {
        const auto found = find_terminfo_file(name, env, home);
        if (!found)
            return std::nullopt;
        const std::string text = ScratchDirectory::as_text(*found);
        // Confirms the prefix before it is cut off by length; the extra 1 below drops the '/'
        // after it.
        EXPECT_EQ(text.substr(0, root().size()), root());
        return text.substr(root().size() + 1);
    }

    ScratchDirectory scratch_{ScratchDirectory::Where::WorkingDirectory};
};

// A description lies in a subdirectory named after its first character or after that character's
// code in hexadecimal: 'h' is 0x68, so hexterm is found under 68.
TEST_F(TerminfoLookupTest, FindsTheFirstCharacterAndTheHexadecimalForms) {
    put("one/f/fancy");
    put("one/68/hexterm");
    EXPECT_EQ(find("fancy", dirs({"one"})), "one/f/fancy");
    EXPECT_EQ(find("hexterm", dirs({"one"})), "one/68/hexterm");
    EXPECT_EQ(find("missing", dirs({"one"})), std::nullopt);
}

// 'd' is 0x64, so both files fit the name and the order of the two forms decides.
TEST_F(TerminfoLookupTest, PrefersTheFirstCharacterFormWithinADirectory) {
    put("one/d/dual");
    put("one/64/dual");
    EXPECT_EQ(find("dual", dirs({"one"})), "one/d/dual");
}

// Both forms are tried in one directory before the next is searched. 'x' is 0x78, so the
// hexadecimal form in "two" beats the character form in the later "three". Directories that are
// missing or lack the name are passed over.
TEST_F(TerminfoLookupTest, TheFirstDirectoryHoldingTheNameWins) {
    put("one/x/other");
    put("two/78/xt");
    put("three/x/xt");
    EXPECT_EQ(find("xt", dirs({"missing", "one", "two", "three"})), "two/78/xt");
    EXPECT_EQ(find("xt", dirs({"three", "two"})), "three/x/xt");
}

TEST_F(TerminfoLookupTest, TerminfoComesBeforeTerminfoDirs) {
    put("private/v/vt");
    put("shared/v/vt");
    FixedEnvironment env = dirs({"shared"});
    env.set("TERMINFO", root() + "/private");
    EXPECT_EQ(find("vt", env), "private/v/vt");
}

TEST_F(TerminfoLookupTest, TheHomeDirectoryCountsOnlyWithoutTerminfoDirs) {
    put("home/.terminfo/h/hometerm");
    const std::string home = root() + "/home";
    EXPECT_EQ(find("hometerm", FixedEnvironment{}, home), "home/.terminfo/h/hometerm");
    // "elsewhere" does not exist, yet naming it in TERMINFO_DIRS is enough to keep the home
    // directory out of the search.
    EXPECT_EQ(find("hometerm", dirs({"elsewhere"}), home), std::nullopt);
}

TEST_F(TerminfoLookupTest, ANameThatIsADirectoryIsNoFile) {
    // Creates one/s/sub as a directory on the way to "inner"; the search must pass over it and go
    // on to the next entry.
    put("one/s/sub/inner");
    put("two/s/sub");
    EXPECT_EQ(find("sub", dirs({"one", "two"})), "two/s/sub");
}

TEST_F(TerminfoLookupTest, NamesThatWouldLeaveTheDirectoriesFindNothing) {
    // Files that these names would reach if they were used as paths.
    put("one/f/fixture");
    // Where '\' separates path components this writes y inside a directory x, elsewhere a single
    // file named x\y. The name has to find nothing in either case.
    put("one/x/x\\y");
    put("one/./probe");
    const FixedEnvironment env = dirs({"one"});
    // Shows that the search works in this environment; otherwise the empty results below would
    // prove nothing.
    ASSERT_EQ(find("fixture", env), "one/f/fixture");
    for (const char* name :
         {"", ".", "..", "../f/fixture", "f/fixture", "x\\y", "..\\f\\fixture", "./probe"}) {
        EXPECT_EQ(find(name, env), std::nullopt) << name;
    }
}

// The first character takes two bytes in UTF-8, c3 a9. The subdirectory is named after the whole
// character or its code point, e9, and not after the first byte.
TEST_F(TerminfoLookupTest, ANonAsciiFirstCharacterIsOneCharacter) {
    put("one/\xc3\xa9/\xc3\xa9-term");
    put("two/e9/\xc3\xa9t");
    EXPECT_EQ(find("\xc3\xa9-term", dirs({"one"})), "one/\xc3\xa9/\xc3\xa9-term");
    EXPECT_EQ(find("\xc3\xa9t", dirs({"one", "two"})), "two/e9/\xc3\xa9t");
}

// Provides a valid description "ansi", a malformed "broken", and a valid "broken" in a directory
// searched later, which shows whether loading carries on after a bad file.
class TerminalDescriptionLoadTest : public ::testing::Test {
  protected:
    TerminalDescriptionLoadTest() {
        scratch_.write("a/ansi", ansi_description().bytes());
        scratch_.write("b/broken", "not a description");
        scratch_.write("later/b/broken", ansi_description().bytes());
    }
    // Adds TERMINFO_DIRS to the given variables, so that descriptions installed on the machine
    // running the tests cannot affect the result.
    FixedEnvironment env(std::initializer_list<std::pair<const std::string, std::string>> values) {
        FixedEnvironment result(values);
        result.set("TERMINFO_DIRS", scratch_.text() + ":" + scratch_.text() + "/later");
        return result;
    }
    ScratchDirectory scratch_{ScratchDirectory::Where::WorkingDirectory};
};

TEST_F(TerminalDescriptionLoadTest, LoadsTheDescriptionThatTermNames) {
    const auto description = load_terminal_description(env({{"TERM", "ansi"}}), std::nullopt);
    ASSERT_TRUE(description);
    // The names come from the content of the file, "fixture|fixture terminal", and not from the
    // file name "ansi" that TERM selected.
    EXPECT_EQ(description->names.front(), "fixture");
    EXPECT_EQ(description->string_capability("setaf"), "\x1b[3%p1%dm");
}

TEST_F(TerminalDescriptionLoadTest, UsesTheBuiltInDescriptionOnlyUnderMintty) {
    // The built-in description needs both a TERM that yields no usable file and MSYSCON equal to
    // "mintty.exe", compared exactly and with case. Without TERM there is no description at all.
    const struct {
        const char* what;
        FixedEnvironment env;
        bool builtin;
    } cases[] = {
        {"not found, MSYSCON=mintty.exe", env({{"TERM", "xterm"}, {"MSYSCON", "mintty.exe"}}),
         true},
        {"malformed, MSYSCON=mintty.exe", env({{"TERM", "broken"}, {"MSYSCON", "mintty.exe"}}),
         true},
        {"unsafe name, MSYSCON=mintty.exe", env({{"TERM", ".."}, {"MSYSCON", "mintty.exe"}}), true},
        {"not found", env({{"TERM", "xterm"}}), false},
        {"malformed (a later valid file is not used)", env({{"TERM", "broken"}}), false},
        {"other MSYSCON", env({{"TERM", "xterm"}, {"MSYSCON", "mintty"}}), false},
        {"MSYSCON in other case", env({{"TERM", "xterm"}, {"MSYSCON", "MINTTY.EXE"}}), false},
        {"TERM not set", env({{"MSYSCON", "mintty.exe"}}), false},
    };
    for (const auto& c : cases) {
        const auto description = load_terminal_description(c.env, std::nullopt);
        EXPECT_EQ(description.has_value(), c.builtin) << c.what;
        // Guards the access below: an unexpected result has already been reported, and a missing
        // description must not be dereferenced.
        if (description && c.builtin) {
            // The name tells the built-in description from one read from a scratch file, which
            // would be called "fixture".
            EXPECT_EQ(description->names, std::vector<std::string>{"cygwin"}) << c.what;
        }
    }
}

// The built-in description has no sgr and no op, so code using it must cope with std::nullopt for
// them; sgr0 is there for resetting attributes.
TEST(BuiltinMinttyDescriptionTest, HoldsTheFixedCapabilities) {
    const TerminalDescription description = builtin_mintty_description();
    EXPECT_EQ(description.numeric_capability("colors"), 8);
    EXPECT_EQ(description.string_capability("sgr0"), "\x1b[0m");
    EXPECT_EQ(description.string_capability("bold"), "\x1b[1m");
    EXPECT_EQ(description.string_capability("setaf"), "\x1b[3%p1%dm");
    EXPECT_EQ(description.string_capability("setab"), "\x1b[4%p1%dm");
    EXPECT_EQ(description.string_capability("sgr"), std::nullopt);
    EXPECT_EQ(description.string_capability("op"), std::nullopt);
    EXPECT_TRUE(description.booleans.empty());
}

}  // namespace
}  // namespace run_front_end
