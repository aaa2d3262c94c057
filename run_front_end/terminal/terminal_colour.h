#pragma once

// The terminal: terminfo descriptions (lookup, reading, expansion) and the colour strategy
// for each kind of terminal, chosen by one factory.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "environment.h"
#include "output_sink.h"
#include "run_options.h"
#include "terminfo_description.h"

namespace run_front_end {

// Colour numbers shared by every terminal kind; 8 to 15 are the bright forms of 0 to 7.
enum class Colour : std::uint8_t {
    Black = 0,
    Red = 1,
    Green = 2,
    Yellow = 3,
    Blue = 4,
    Magenta = 5,
    Cyan = 6,
    White = 7,
    BrightBlack = 8,
    BrightRed = 9,
    BrightGreen = 10,
    BrightYellow = 11,
    BrightBlue = 12,
    BrightMagenta = 13,
    BrightCyan = 14,
    BrightWhite = 15
};

// Standard output as the console reports write to it: text, and colour changes.
class ColourTerminal : public OutputSink {
  public:
    struct ColourResult {
        IoStatus status;
        bool emitted = false;  // whether a colour change was emitted
    };
    virtual ColourResult set_foreground(Colour colour) = 0;
    virtual ColourResult reset_colour() = 0;
};

// A terminal that cannot show colour: every colour change is a no-op.
class PlainTerminal final : public ColourTerminal {
  public:
    explicit PlainTerminal(OutputSink& sink) : sink_(sink) {}
    IoStatus write(std::string_view bytes) override { return sink_.write(bytes); }
    IoStatus flush() override { return sink_.flush(); }
    ColourResult set_foreground(Colour) override { return {}; }
    ColourResult reset_colour() override { return {}; }

  private:
    OutputSink& sink_;
};

// Colour through the control sequences of a terminal description, written into the
// output like any other text.
class DescribedTerminal final : public ColourTerminal {
  public:
    DescribedTerminal(OutputSink& sink, TerminalDescription description);

    IoStatus write(std::string_view bytes) override { return sink_.write(bytes); }
    IoStatus flush() override { return sink_.flush(); }
    // Writes setaf expanded for the colour (a bright colour the description cannot show
    // falls back to its normal form); writes nothing when the colour is not below the
    // colour count or the description has no setaf.
    ColourResult set_foreground(Colour colour) override;
    // Writes the first of sgr0, sgr and op the description has, expanded without
    // parameters; nothing when it has none of them.
    ColourResult reset_colour() override;

    const TerminalDescription& description() const { return description_; }
    // colors when the description has both setaf and setab, else 0.
    std::int32_t colour_count() const { return colour_count_; }

  private:
    ColourResult write_expanded(std::string_view capability, std::optional<std::int32_t> colour);

    OutputSink& sink_;
    TerminalDescription description_;
    std::int32_t colour_count_ = 0;
};

// The text attribute of the console behind standard output (blue 0x1, green 0x2, red 0x4,
// intensity 0x8 for the foreground; the same shifted left by 4 for the background).
class ConsoleAttributes {
  public:
    virtual ~ConsoleAttributes() = default;
    // Nothing when standard output is not a console.
    virtual std::optional<std::uint16_t> current() = 0;
    // Failures are ignored.
    virtual void set(std::uint16_t attribute) = 0;
};

// The process's own console.
ConsoleAttributes& system_console();

// Colour through the console's text attributes. The console's colours when the terminal
// is created are its defaults (white on black when standard output is no console), and
// every reset returns to exactly those.
class ConsoleTerminal final : public ColourTerminal {
  public:
    ConsoleTerminal(OutputSink& sink, ConsoleAttributes& console);

    IoStatus write(std::string_view bytes) override { return sink_.write(bytes); }
    IoStatus flush() override { return sink_.flush(); }
    ColourResult set_foreground(Colour colour) override;
    ColourResult reset_colour() override;

    Colour default_foreground() const { return default_foreground_; }
    Colour default_background() const { return default_background_; }

  private:
    void apply();

    OutputSink& sink_;
    ConsoleAttributes& console_;
    Colour default_foreground_ = Colour::White;
    Colour default_background_ = Colour::Black;
    Colour foreground_ = Colour::White;
    Colour background_ = Colour::Black;
};

// The console attribute for a foreground and background colour, and back.
std::uint16_t console_attribute(Colour foreground, Colour background);
Colour colour_from_console_bits(unsigned bits);  // the low four bits of `bits`

// The terminal for a run or a listing: a DescribedTerminal when a description is found for
// TERM (see load_terminal_description), else a ConsoleTerminal.
std::unique_ptr<ColourTerminal> make_colour_terminal(
    OutputSink& sink, const Environment& env, const std::optional<std::string>& home_directory,
    ConsoleAttributes& console);
// The same with the process's home directory and console.
std::unique_ptr<ColourTerminal> make_colour_terminal(OutputSink& sink, const Environment& env);

// Whether the console reports use colour: --color always yes, never no; auto exactly when
// output is captured and standard output is a terminal.
bool colour_enabled(const RunOptions& options, bool stdout_is_terminal);
bool colour_enabled(const RunOptions& options);  // asks the platform about standard output

// Writes `word` in `colour` when colour is on (colour on, word, reset, flush); else the
// word alone, flushed.
IoStatus write_coloured(ColourTerminal& terminal, bool colour_on, std::string_view word,
                        Colour colour);

}  // namespace run_front_end
