#pragma once

#include <cstdint>
#include <string_view>

#include "output_sink.h"

namespace run_front_end {

// Colour numbers shared by every terminal kind.
enum class Colour : std::uint8_t {
    Black = 0,
    Red = 1,
    Green = 2,
    Yellow = 3,
    Blue = 4,
    Magenta = 5,
    Cyan = 6,
    White = 7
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

// Writes `word` in `colour` when colour is on (colour on, word, reset, flush); else the
// word alone, flushed.
IoStatus write_coloured(ColourTerminal& terminal, bool colour_on, std::string_view word,
                        Colour colour);

}  // namespace run_front_end
