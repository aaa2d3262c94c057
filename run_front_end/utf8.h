#pragma once

#include <string>
#include <string_view>

namespace run_front_end {

inline constexpr char32_t kReplacement = 0xFFFD;

struct DecodedCharacter {
    char32_t code_point = 0;
    bool valid = true;
};

// Decodes one character at `position` and advances past it. An invalid sequence yields
// U+FFFD marked invalid and advances past its longest invalid prefix (at least one byte).
DecodedCharacter decode_utf8(std::string_view bytes, std::size_t& position);

// The bytes decoded as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace run_front_end
