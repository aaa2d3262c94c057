/*
 * Prints one word, surrounding it with a colour change and a reset only when colour is on, and
 * flushes after a successful write.
 */
#include "terminal_colour.h"

namespace run_front_end {

IoStatus write_coloured(ColourTerminal& terminal, bool colour_on, std::string_view word,
                        Colour colour) {
    if (colour_on) {
        RFE_TRY(terminal.set_foreground(colour).status);
        RFE_TRY(terminal.write(word));
        RFE_TRY(terminal.reset_colour().status);
    } else {
        RFE_TRY(terminal.write(word));
    }
    return terminal.flush();
}

}  // namespace run_front_end
