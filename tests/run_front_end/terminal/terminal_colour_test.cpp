/*
 * Tests how coloured words reach the screen, either as escape sequences expanded from a terminfo
 * description or as attribute changes on a console. The doubles stand in for the output and the
 * console and append to one shared event list, so a test compares the exact order of writes,
 * flushes and attribute changes across both. Later tests build a terminal from environment
 * variables and a scratch terminfo directory and check which kind results. The last ones check, by
 * tables of cases, when colour is on and which pipe names count as terminals.
 */
#include "terminal_colour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform.h"
#include "terminfo_test_support.h"

namespace run_front_end {
namespace {

using namespace terminfo_test;
using Events = std::vector<std::string>;

// Records every write and flush as one event; a write can be made to fail.
class RecordingSink final : public OutputSink {
  public:
    // The list belongs to the caller and must outlive the sink. Passing the same list to a
    // FakeConsole puts both in one sequence.
    explicit RecordingSink(Events& events) : events_(events) {}
    IoStatus write(std::string_view bytes) override {
        // A failed write returns before it is recorded, so the event list holds just the writes
        // that succeeded.
        if (fail_writes)
            return IoError{IoError::Kind::Os, "broken pipe"};
        events_.push_back("write " + std::string(bytes));
        return IoStatus::success();
    }
    IoStatus flush() override {
        events_.push_back("flush");
        return IoStatus::success();
    }
    bool fail_writes = false;

  private:
    Events& events_;
};

// Stands in for the console. current() keeps returning the attribute given at construction,
// whatever set() was called with since, so a restored value must come from what the terminal
// remembered or read here, not from the last change.
class FakeConsole final : public ConsoleAttributes {
  public:
    FakeConsole(Events& events, std::optional<std::uint16_t> attribute)
        : events_(events), attribute_(attribute) {}
    std::optional<std::uint16_t> current() override { return attribute_; }
    void set(std::uint16_t attribute) override {
        // Sixteen bytes are enough: "attribute " takes 10, a 16-bit value at most 4 hex digits,
        // and the NUL one more.
        char text[16];
        std::snprintf(text, sizeof text, "attribute %02x", attribute);
        events_.push_back(text);
    }

  private:
    Events& events_;
    std::optional<std::uint16_t> attribute_;
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. When parsing
// fails, the test is marked failed and goes on with an empty description instead of reading an
// empty optional.
TerminalDescription described(const CompiledDescription& compiled) {
    auto description = parse_terminfo(compiled.bytes());
    EXPECT_TRUE(description);
    return description.value_or(TerminalDescription{});
}

TEST(DescribedTerminalTest, ColourCountNeedsBothSetafAndSetab) {
    Events events;
    RecordingSink sink(events);
    EXPECT_EQ(DescribedTerminal(sink, described(ansi_description(8))).colour_count(), 8);
    EXPECT_EQ(DescribedTerminal(sink, described(ansi_description(256))).colour_count(), 256);
    // The empty optional stores setab as cancelled. setaf and the number 8 are still there, yet
    // the count must drop to 0.
    EXPECT_EQ(DescribedTerminal(sink, described(ansi_description().string(kSetabIndex, {})))
                  .colour_count(),
              0);
    // The reverse case: both strings stay, but without a stored colour number the count is 0 as
    // well.
    CompiledDescription no_colors = ansi_description();
    no_colors.numbers.clear();
    EXPECT_EQ(DescribedTerminal(sink, described(no_colors)).colour_count(), 0);
}

// A colour number is used as it is when below the colour count; otherwise a bright one is tried
// less 8. With 16 colours BrightRed stays 9 and gives "[39m", while with 8 it becomes 1 and gives
// "[31m". When no number fits, the call still succeeds but reports that nothing was emitted.
TEST(DescribedTerminalTest, SetForegroundExpandsSetafWithinTheColourCount) {
    const struct {
        std::int32_t colours;
        Colour colour;
        const char* expected;  // nullptr: nothing written, no change emitted
    } cases[] = {
        {8, Colour::Green, "\x1b[32m"},      {8, Colour::Black, "\x1b[30m"},
        {8, Colour::BrightRed, "\x1b[31m"},  // bright falls back to normal with 8 colours
        {16, Colour::BrightRed, "\x1b[39m"}, {16, Colour::BrightWhite, "\x1b[315m"},
        {9, Colour::BrightRed, "\x1b[31m"},  // 9 is not below 9, so 1
        {2, Colour::Red, "\x1b[31m"},        {2, Colour::Yellow, nullptr},  // 3 is not below 2
        {2, Colour::BrightYellow, nullptr},  // 11 becomes 3, still not below 2
        {0, Colour::Red, nullptr},
    };
    for (const auto& c : cases) {
        Events events;
        RecordingSink sink(events);
        DescribedTerminal terminal(sink, described(ansi_description(c.colours)));
        const auto result = terminal.set_foreground(c.colour);
        const std::string what =
            std::to_string(c.colours) + " colours, colour " + std::to_string(int(c.colour));
        EXPECT_TRUE(result.status.ok()) << what;
        EXPECT_EQ(result.emitted, c.expected != nullptr) << what;
        // The whole sequence must arrive as a single write, and setting the colour must not flush
        // by itself.
        EXPECT_EQ(events, c.expected ? Events{"write " + std::string(c.expected)} : Events{})
            << what;
    }
}

// Losing setab makes the colour count 0, which blocks set_foreground. reset_colour does not depend
// on that count and still sends sgr0.
TEST(DescribedTerminalTest, WithoutSetabNoColourButStillAReset) {
    Events events;
    RecordingSink sink(events);
    DescribedTerminal terminal(sink, described(ansi_description().string(kSetabIndex, {})));
    const auto colour = terminal.set_foreground(Colour::Red);
    EXPECT_TRUE(colour.status.ok());
    EXPECT_FALSE(colour.emitted);
    const auto reset = terminal.reset_colour();
    EXPECT_TRUE(reset.status.ok());
    EXPECT_TRUE(reset.emitted);
    EXPECT_EQ(events, Events{"write \x1b(B\x1b[m"});
}

TEST(DescribedTerminalTest, ResetUsesTheFirstOfSgr0SgrAndOp) {
    // With all parameters zero, both conditions (%p1 and %p6) are false, so ";7" and ";1" drop out
    // and what is left is "\x1b[0m", the text expected wherever sgr is chosen.
    const std::string sgr = "\x1b[0%?%p1%t;7%;%?%p6%t;1%;m";
    const std::optional<std::string> absent;
    const struct {
        const char* what;
        std::optional<std::string> sgr0, sgr, op;
        bool cancel_sgr0;
        const char* expected;  // nullptr: nothing written, no change emitted
    } cases[] = {
        {"all three", "\x1b[m", sgr, "\x1b[39m", false, "\x1b[m"},
        {"sgr and op", absent, sgr, "\x1b[39m", false, "\x1b[0m"},
        {"sgr0 cancelled", absent, sgr, absent, true, "\x1b[0m"},
        {"only sgr", absent, sgr, absent, false, "\x1b[0m"},
        {"only op", absent, absent, "\x1b[39;49m", false, "\x1b[39;49m"},
        {"none", absent, absent, absent, false, nullptr},
    };
    for (const auto& c : cases) {
        CompiledDescription compiled = ansi_description();
        // Removes the strings the base description brings along, so that each case has just the
        // ones its row names.
        compiled.strings.erase(kSgr0Index);
        compiled.strings.erase(kOpIndex);
        // Storing an empty optional writes a cancelled sgr0, which differs from leaving the entry
        // out. Both must lead on to sgr.
        if (c.sgr0 || c.cancel_sgr0)
            compiled.string(kSgr0Index, c.sgr0);
        if (c.sgr)
            compiled.string(kSgrIndex, c.sgr);
        if (c.op)
            compiled.string(kOpIndex, c.op);
        Events events;
        RecordingSink sink(events);
        DescribedTerminal terminal(sink, described(compiled));
        const auto result = terminal.reset_colour();
        EXPECT_TRUE(result.status.ok()) << c.what;
        EXPECT_EQ(result.emitted, c.expected != nullptr) << c.what;
        EXPECT_EQ(events, c.expected ? Events{"write " + std::string(c.expected)} : Events{})
            << c.what;
    }
}

TEST(DescribedTerminalTest, ExpansionAndWriteFailuresAreReturned) {
    Events events;
    RecordingSink sink(events);
    // %p1 pushes a number and %s wants a string, so the expansion fails after it has begun.
    DescribedTerminal bad_setaf(sink, described(ansi_description().string(kSetafIndex, "%p1%s")));
    const auto colour = bad_setaf.set_foreground(Colour::Red);
    ASSERT_FALSE(colour.status.ok());
    EXPECT_EQ(colour.status.error().kind, IoError::Kind::InvalidData);
    EXPECT_EQ(colour.status.error().description, "non-number on stack with %s");
    EXPECT_FALSE(colour.emitted);

    // %d has nothing to pop, since this string pushes no value first.
    DescribedTerminal bad_sgr0(sink, described(ansi_description().string(kSgr0Index, "%d")));
    const auto reset = bad_sgr0.reset_colour();
    ASSERT_FALSE(reset.status.ok());
    EXPECT_EQ(reset.status.error().description, "stack is empty");
    // Neither failed expansion may leave a partial sequence in the output.
    EXPECT_EQ(events, Events{});

    // The terminals hold the same sink, so the switch takes effect at once. The description is now
    // valid, which leaves the sink's own error as the one that must come back unchanged.
    sink.fail_writes = true;
    DescribedTerminal good(sink, described(ansi_description()));
    const auto failed = good.set_foreground(Colour::Red);
    ASSERT_FALSE(failed.status.ok());
    EXPECT_EQ(failed.status.error().description, "broken pipe");
    EXPECT_FALSE(failed.emitted);
}

TEST(WriteColouredTest, WritesEachSequenceWholeAroundTheWord) {
    Events events;
    RecordingSink sink(events);
    DescribedTerminal terminal(sink, described(ansi_description()));
    EXPECT_TRUE(write_coloured(terminal, true, "ok", Colour::Green).ok());
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(events, (Events{"write \x1b[32m", "write ok", "write \x1b(B\x1b[m", "flush"}));

    // Without colour the word goes out alone, but the flush at the end remains.
    events.clear();
    EXPECT_TRUE(write_coloured(terminal, false, "FAILED", Colour::Red).ok());
    EXPECT_EQ(events, (Events{"write FAILED", "flush"}));
}

TEST(WriteColouredTest, AnExpansionFailureStopsTheWord) {
    Events events;
    RecordingSink sink(events);
    // The digit after %P is not a variable name, as those are letters, so the expansion fails once
    // the two pushes are done.
    DescribedTerminal terminal(sink,
                               described(ansi_description().string(kSetafIndex, "%p1%{0}%P0")));
    const IoStatus status = write_coloured(terminal, true, "ok", Colour::Green);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, IoError::Kind::InvalidData);
    EXPECT_EQ(status.error().description, "bad variable name in %P");
    // The error comes before the word, so neither "ok" nor the closing flush may follow.
    EXPECT_EQ(events, Events{});
}

// The low four bits are the foreground and the next four the background. In 0x4e, e is 8 (bright)
// plus 6 (yellow), and 4 is red, hence bright yellow on red.
TEST(ConsoleTerminalTest, TakesItsDefaultsFromTheConsole) {
    const struct {
        std::optional<std::uint16_t> attribute;
        Colour foreground, background;
    } cases[] = {
        {0x07, Colour::White, Colour::Black},
        {0x17, Colour::White, Colour::Blue},
        {0x4e, Colour::BrightYellow, Colour::Red},
        {0x8f, Colour::BrightWhite, Colour::BrightBlack},
        {0x25, Colour::Magenta, Colour::Green},
        {0x63, Colour::Cyan, Colour::Yellow},
        {0x0107, Colour::White, Colour::Black},  // other attribute bits are not colours
        {std::nullopt, Colour::White, Colour::Black},
    };
    for (const auto& c : cases) {
        Events events;
        RecordingSink sink(events);
        FakeConsole console(events, c.attribute);
        const ConsoleTerminal terminal(sink, console);
        EXPECT_EQ(terminal.default_foreground(), c.foreground) << c.attribute.value_or(0xffff);
        EXPECT_EQ(terminal.default_background(), c.background) << c.attribute.value_or(0xffff);
        // Building the terminal may read the console but must not write, flush or change the
        // attribute.
        EXPECT_EQ(events, Events{});
    }
}

TEST(ConsoleTerminalTest, AttributesOfEveryColourPair) {
    // Colour number to console bits: 0 black 0, 1 red 4, 2 green 2, 3 yellow 6, 4 blue 1,
    // 5 magenta 5, 6 cyan 3, 7 white 7; bright adds 0x8 (foreground) or 0x80 (background).
    const std::uint16_t bits[] = {0x0, 0x4, 0x2, 0x6, 0x1, 0x5, 0x3, 0x7};
    for (int fg = 0; fg < 16; ++fg) {
        for (int bg = 0; bg < 16; ++bg) {
            // The shift binds tighter than the bitwise or. For bright red (9) on blue (4): bits[1]
            // is 4, with 0x8 gives 0xc; bits[4] is 1, shifted gives 0x10; together 0x1c.
            const auto expected = static_cast<std::uint16_t>(
                bits[fg % 8] | (fg > 7 ? 0x8 : 0) | bits[bg % 8] << 4 | (bg > 7 ? 0x80 : 0));
            EXPECT_EQ(console_attribute(static_cast<Colour>(fg), static_cast<Colour>(bg)), expected)
                << fg << " on " << bg;
            // The value still carries the background bits, so the function has to look at the low
            // four alone. The next check shifts the background down into that place.
            EXPECT_EQ(colour_from_console_bits(expected), static_cast<Colour>(fg));
            EXPECT_EQ(colour_from_console_bits(static_cast<unsigned>(expected) >> 4),
                      static_cast<Colour>(bg));
        }
    }
}

// Console attributes apply to text when it reaches the console, so text still held in the sink
// must be flushed before the attribute changes, or it would appear in the wrong colour.
TEST(ConsoleTerminalTest, FlushesBeforeEveryChangeAndRestoresTheDefaults) {
    Events events;
    RecordingSink sink(events);
    FakeConsole console(events, 0x17);  // grey on blue
    ConsoleTerminal terminal(sink, console);
    ASSERT_TRUE(terminal.write("test x ... ").ok());
    ASSERT_TRUE(write_coloured(terminal, true, "ok", Colour::Green).ok());
    ASSERT_TRUE(write_coloured(terminal, true, "FAILED", Colour::BrightRed).ok());
    // The blue background (0x10) stays while the foreground changes: 0x12 for green, 0x1c for
    // bright red, and 0x17 after each word. Of the two flushes in a row, the first ends one
    // write_coloured and the second precedes the next colour change.
    EXPECT_EQ(events, (Events{"write test x ... ", "flush", "attribute 12", "write ok", "flush",
                              "attribute 17", "flush", "flush", "attribute 1c", "write FAILED",
                              "flush", "attribute 17", "flush"}));
}

// A missing attribute does not turn colours off: changes are still reported as emitted, with red
// on black as 0x04 and the reset as 0x07.
TEST(ConsoleTerminalTest, WithoutAConsoleUsesWhiteOnBlack) {
    Events events;
    RecordingSink sink(events);
    FakeConsole console(events, std::nullopt);
    ConsoleTerminal terminal(sink, console);
    EXPECT_TRUE(terminal.set_foreground(Colour::Red).emitted);
    EXPECT_TRUE(terminal.reset_colour().emitted);
    EXPECT_EQ(events, (Events{"flush", "attribute 04", "flush", "attribute 07"}));
}

// Bit 0x80 belongs to the background, so green replaces just the 7 and gives 0x82.
TEST(ConsoleTerminalTest, ABrightBackgroundIsKept) {
    Events events;
    RecordingSink sink(events);
    FakeConsole console(events, 0x87);
    ConsoleTerminal terminal(sink, console);
    EXPECT_TRUE(terminal.set_foreground(Colour::Green).emitted);
    EXPECT_EQ(events, (Events{"flush", "attribute 82"}));
}

class MakeColourTerminalTest : public ::testing::Test {
  protected:
    MakeColourTerminalTest() : sink_(events_), console_(events_, 0x07) {
        // A description lies in a directory named after the first letter of the terminal's name.
        // This one is found through TERMINFO, which make() points at the scratch directory.
        scratch_.write("a/ansi", ansi_description().bytes());
        // Reached through the home directory instead. Its 16 colours set it apart from the other
        // description, which has 8.
        scratch_.write("home/.terminfo/h/hometerm", ansi_description(16).bytes());
    }
    std::unique_ptr<ColourTerminal> make(
        std::initializer_list<std::pair<const std::string, std::string>> values) {
        // The environment exists only during this call, so the returned terminal cannot depend on
        // it afterwards.
        FixedEnvironment env(values);
        env.set("TERMINFO", scratch_.text());
        return make_colour_terminal(sink_, env, scratch_.text() + "/home", console_);
    }

    // Declared before the sink and the console because both keep a reference to it, and members
    // are destroyed in reverse order.
    Events events_;
    RecordingSink sink_;
    FakeConsole console_;
    ScratchDirectory scratch_;
};

TEST_F(MakeColourTerminalTest, ADescriptionFoundForTermMakesADescribedTerminal) {
    const auto terminal = make({{"TERM", "ansi"}});
    // A dynamic_cast of a null pointer gives null, so this also guards the dereference that
    // follows.
    ASSERT_NE(dynamic_cast<DescribedTerminal*>(terminal.get()), nullptr);
    ASSERT_TRUE(write_coloured(*terminal, true, "ok", Colour::Green).ok());
    EXPECT_EQ(events_, (Events{"write \x1b[32m", "write ok", "write \x1b(B\x1b[m", "flush"}));

    const auto from_home = make({{"TERM", "hometerm"}});
    const auto* described_terminal = dynamic_cast<DescribedTerminal*>(from_home.get());
    ASSERT_NE(described_terminal, nullptr);
    EXPECT_EQ(described_terminal->colour_count(), 16);
}

TEST_F(MakeColourTerminalTest, MinttyGetsTheBuiltInSequences) {
    const auto terminal = make({{"TERM", "xterm-unknown"}, {"MSYSCON", "mintty.exe"}});
    ASSERT_NE(dynamic_cast<DescribedTerminal*>(terminal.get()), nullptr);
    ASSERT_TRUE(write_coloured(*terminal, true, "ok", Colour::Green).ok());
    // The reset is "\x1b[0m" and not the "\x1b(B\x1b[m" of the scratch description, which shows
    // that the sequences did not come from that file.
    EXPECT_EQ(events_, (Events{"write \x1b[32m", "write ok", "write \x1b[0m", "flush"}));
}

TEST_F(MakeColourTerminalTest, OtherwiseTheConsole) {
    // The three ways to end at the console: no TERM, a TERM without a description, and mintty's
    // variable without TERM. The last shows that MSYSCON alone is not enough.
    for (const auto& terminal :
         {make({}), make({{"TERM", "xterm-unknown"}}), make({{"MSYSCON", "mintty.exe"}})}) {
        EXPECT_NE(dynamic_cast<ConsoleTerminal*>(terminal.get()), nullptr);
    }
}

// Always and Never decide on their own. Auto needs both a terminal and captured output, so
// no_capture turns colour off even on a terminal.
TEST(ColourEnabledTest, FollowsTheColourOptionCaptureAndTheTerminal) {
    const struct {
        ColorMode mode;
        bool no_capture;
        bool terminal;
        bool expected;
    } cases[] = {
        {ColorMode::Always, false, false, true}, {ColorMode::Always, true, false, true},
        {ColorMode::Never, false, true, false},  {ColorMode::Auto, false, true, true},
        {ColorMode::Auto, false, false, false},  {ColorMode::Auto, true, true, false},
    };
    for (const auto& c : cases) {
        RunOptions options;
        options.color = c.mode;
        options.no_capture = c.no_capture;
        EXPECT_EQ(colour_enabled(options, c.terminal), c.expected)
            << static_cast<int>(c.mode) << c.no_capture << c.terminal;
    }
}

// The part after the last backslash must begin with "msys-" or "cygwin-", in lower case, and
// contain "-pty". What follows, such as the pty's number or the direction, does not matter.
TEST(TerminalPipeNameTest, OnlyTerminalEmulatorPipesCount) {
    const struct {
        const char* name;
        bool terminal;
    } cases[] = {
        {"\\msys-1888ae32e00d56aa-pty0-to-master", true},
        {"\\cygwin-1888ae32e00d56aa-pty3-from-master", true},
        {"\\Device\\NamedPipe\\msys-1-pty0-to-master", true},  // after the last backslash
        {"msys-1-pty0", true},
        {"\\mypipe", false},
        {"\\msys-1888ae32e00d56aa-to-master", false},  // no "-pty"
        {"\\x-msys-1-pty0", false},                    // does not begin with the prefix
        {"\\msys-1-pty0\\other", false},               // only the last part counts
        {"\\MSYS-1-pty0", false},
        {"\\cygwin-pty", true},  // the prefix's hyphen also starts "-pty"
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::is_terminal_pipe_name(c.name), c.terminal) << c.name;
}

}  // namespace
}  // namespace run_front_end
