#pragma once

namespace run_front_end {

// Character classes of the debug text rendering: a character is copied when it is printable
// and not a grapheme extender, and escaped otherwise.
//
// Printable: every assigned code point except the general categories Cc (control), Cf
// (format), Cs (surrogate), Co (private use), Zl and Zp (line and paragraph separators) and
// Zs (space separators) other than U+0020. Unassigned code points and values above U+10FFFF
// are not printable.
bool is_printable(char32_t code_point);

// The Grapheme_Extend property: combining marks and the few other characters that attach to
// the character before them.
bool is_grapheme_extender(char32_t code_point);

}  // namespace run_front_end
