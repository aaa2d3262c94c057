#pragma once

// Text utilities at the bottom of the run front end: UTF-8, Unicode classes, JSON and XML
// text, decimals, number parsing and symbol names. They need only the standard library.

#include <cstddef>
#include <string>
#include <string_view>

namespace run_front_end {

inline constexpr char32_t kReplacement = 0xFFFD;

struct DecodedCharacter {
    char32_t code_point = 0;
    bool valid = true;
};

// Decodes one character at `position` (which must lie inside `bytes`) and advances past it.
// Overlong forms, surrogates (U+D800..U+DFFF) and values above U+10FFFF are invalid. An
// invalid sequence yields U+FFFD marked invalid and advances past its maximal subpart: the
// longest start of a well-formed sequence that is there, or else the one offending byte.
// So E2 82 41 is one invalid unit (E2 82) followed by "A", and ED A0 80 is three.
DecodedCharacter decode_utf8(std::string_view bytes, std::size_t& position);

// Whether every byte belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view bytes);

// The bytes decoded as UTF-8, with each maximal subpart of an invalid sequence replaced by
// one U+FFFD. Valid input comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 encoding of a code point; a value that is not a Unicode scalar value (a
// surrogate or above U+10FFFF) is written as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace run_front_end
