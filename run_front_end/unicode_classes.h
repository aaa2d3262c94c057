#pragma once

namespace run_front_end {

// Character classes of the text rendering: printable characters are copied, everything
// else is escaped. Control, format, surrogate, private-use and unassigned code points and
// every separator but the blank are not printable.
bool is_printable(char32_t code_point);
bool is_grapheme_extender(char32_t code_point);

}  // namespace run_front_end
