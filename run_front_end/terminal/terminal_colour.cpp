/*
 * Gives output colour in one of two ways: control sequences expanded from a terminal description
 * and written into the text, or attribute changes made on the console beside it. The factory
 * prefers a description and falls back to the console. Callers go through write_coloured, which
 * brackets a word with a colour change and a reset, after colour_enabled has settled whether
 * colour is wanted at all.
 */
#include "terminal_colour.h"

#include <array>

#include "platform.h"
#include "terminfo_expansion.h"
#include "terminfo_lookup.h"

namespace run_front_end {
namespace {

// Console colour bits (blue 0x1, green 0x2, red 0x4) of the colour numbers 0 to 7.
constexpr std::array<std::uint16_t, 8> kConsoleBits = {0x0, 0x4, 0x2, 0x6, 0x1, 0x5, 0x3, 0x7};

int number(Colour colour) {
    return static_cast<int>(colour);
}

class SystemConsole final : public ConsoleAttributes {
  public:
    std::optional<std::uint16_t> current() override { return platform::console_text_attribute(); }
    void set(std::uint16_t attribute) override { platform::set_console_text_attribute(attribute); }
};

}  // namespace

// --- DescribedTerminal ----------------------------------------------------------------

DescribedTerminal::DescribedTerminal(OutputSink& sink, TerminalDescription description)
    : sink_(sink), description_(std::move(description)) {
    // If either capability is missing the count stays 0, and set_foreground then emits nothing
    // because no colour number is below 0.
    if (description_.string_capability("setaf") && description_.string_capability("setab"))
        colour_count_ = description_.numeric_capability("colors").value_or(0);
}

// Expands into a local string first, so a failed expansion leaves the sink untouched. The emitted
// flag is true only when both the expansion and the write succeed.
ColourTerminal::ColourResult DescribedTerminal::write_expanded(std::string_view capability,
                                                               std::optional<std::int32_t> colour) {
    std::string sequence;
    const std::span<const std::int32_t> parameters =
        colour ? std::span<const std::int32_t>(&*colour, 1) : std::span<const std::int32_t>();
    IoStatus expanded = expand_parameterized(capability, parameters, sequence);
    if (!expanded.ok())
        return {std::move(expanded), false};
    IoStatus written = sink_.write(sequence);
    if (!written.ok())
        return {std::move(written), false};
    return {IoStatus::success(), true};
}

ColourTerminal::ColourResult DescribedTerminal::set_foreground(Colour colour) {
    std::int32_t n = number(colour);
    // With 8 colours, BrightRed (9) becomes 1; with 16 it stays 9. With a count of 0 it also
    // becomes 1, but the check below still rejects it.
    if (n >= 8 && n <= 15 && n >= colour_count_)
        n -= 8;
    const auto setaf = description_.string_capability("setaf");
    if (n < colour_count_ && setaf)
        return write_expanded(*setaf, n);
    return {};
}

ColourTerminal::ColourResult DescribedTerminal::reset_colour() {
    // The first capability present decides the result: if its expansion or write fails, that
    // failure is returned and the later names are not tried.
    for (const std::string_view name : {"sgr0", "sgr", "op"}) {
        if (const auto capability = description_.string_capability(name))
            return write_expanded(*capability, std::nullopt);
    }
    return {};
}

// --- ConsoleTerminal ------------------------------------------------------------------

ConsoleAttributes& system_console() {
    // Created on the first call and kept until the process ends, so terminals may hold the
    // reference.
    static SystemConsole console;
    return console;
}

// BrightRed (9) on Blue (4): 9 % 8 picks 0x4, the bright bit makes it 0xc, and blue's 0x1 shifted
// by 4 adds 0x10, giving 0x1c.
std::uint16_t console_attribute(Colour foreground, Colour background) {
    const int fg = number(foreground);
    const int bg = number(background);
    std::uint16_t attribute = kConsoleBits[static_cast<std::size_t>(fg % 8)];
    if (fg > 7)
        attribute |= 0x8;
    attribute |= static_cast<std::uint16_t>(kConsoleBits[static_cast<std::size_t>(bg % 8)] << 4);
    if (bg > 7)
        attribute |= 0x80;
    return attribute;
}

Colour colour_from_console_bits(unsigned bits) {
    const unsigned colour_bits = bits & 0x7;
    unsigned n = 0;
    // The table holds each value from 0 to 7 exactly once, so the search ends inside it. For bits
    // 0xc the colour part 0x4 is found at index 1, and intensity raises it to 9, BrightRed.
    while (kConsoleBits[n] != colour_bits)
        ++n;
    if ((bits & 0x8) != 0)
        n += 8;
    return static_cast<Colour>(n);
}

ConsoleTerminal::ConsoleTerminal(OutputSink& sink, ConsoleAttributes& console)
    : sink_(sink), console_(console) {
    if (const auto attribute = console_.current()) {
        default_foreground_ = colour_from_console_bits(*attribute);
        // The background sits in bits 4 to 7, so 0x1c shifts down to 0x1, which is Blue.
        default_background_ = colour_from_console_bits(static_cast<unsigned>(*attribute) >> 4);
    }
    foreground_ = default_foreground_;
    background_ = default_background_;
}

void ConsoleTerminal::apply() {
    // Text written before keeps the colour it was written in.
    (void)sink_.flush();
    // The attribute holds both colours, so the remembered background has to be sent along with
    // every foreground change.
    console_.set(console_attribute(foreground_, background_));
}

ColourTerminal::ColourResult ConsoleTerminal::set_foreground(Colour colour) {
    foreground_ = colour;
    apply();
    // Setting the attribute reports no result, so this claims success even if the console refused
    // it.
    return {IoStatus::success(), true};
}

ColourTerminal::ColourResult ConsoleTerminal::reset_colour() {
    foreground_ = default_foreground_;
    background_ = default_background_;
    apply();
    return {IoStatus::success(), true};
}

// --- choosing the terminal ------------------------------------------------------------

std::unique_ptr<ColourTerminal> make_colour_terminal(
    OutputSink& sink, const Environment& env, const std::optional<std::string>& home_directory,
    ConsoleAttributes& console) {
    if (auto description = load_terminal_description(env, home_directory))
        return std::make_unique<DescribedTerminal>(sink, std::move(*description));
    return std::make_unique<ConsoleTerminal>(sink, console);
}

std::unique_ptr<ColourTerminal> make_colour_terminal(OutputSink& sink, const Environment& env) {
    return make_colour_terminal(sink, env, platform::home_directory(), system_console());
}

bool colour_enabled(const RunOptions& options, bool stdout_is_terminal) {
    switch (options.color) {
        case ColorMode::Always:
            return true;
        case ColorMode::Never:
            return false;
        case ColorMode::Auto:
            break;
    }
    // Only Auto gets here; the other two modes have already returned.
    return !options.no_capture && stdout_is_terminal;
}

bool colour_enabled(const RunOptions& options) {
    return colour_enabled(options, platform::stdout_is_terminal());
}

// --- the coloured write -------------------------------------------------------------

IoStatus write_coloured(ColourTerminal& terminal, bool colour_on, std::string_view word,
                        Colour colour) {
    if (colour_on) {
        RFE_TRY(terminal.set_foreground(colour).status);
        RFE_TRY(terminal.write(word));
        // The reset precedes the final flush, so a reset sequence goes out together with the word.
        // On a console the reset flushes the word itself before it changes the attribute.
        RFE_TRY(terminal.reset_colour().status);
    } else {
        RFE_TRY(terminal.write(word));
    }
    return terminal.flush();
}

}  // namespace run_front_end
