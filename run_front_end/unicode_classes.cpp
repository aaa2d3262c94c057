#include "unicode_classes.h"

namespace run_front_end {

// A first approximation that knows the controls and separators; the full tables come
// from the Unicode Character Database.
bool is_printable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return false;
    if (c == 0xAD || (c >= 0x2028 && c <= 0x2029) || (c >= 0x200B && c <= 0x200F))
        return false;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    if (c >= 0xE000 && c <= 0xF8FF)
        return false;
    if (c == 0xFEFF || c == 0xFFFE || c == 0xFFFF)
        return false;
    if (c > 0x10FFFF)
        return false;
    return true;
}

bool is_grapheme_extender(char32_t c) {
    return c >= 0x300 && c <= 0x36F;
}

}  // namespace run_front_end
