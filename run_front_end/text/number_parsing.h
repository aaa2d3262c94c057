#pragma once

#include <cstdint>
#include <string_view>

namespace run_front_end {

// Why a text is not an unsigned number.
inline constexpr std::string_view kNumberEmptyReason = "cannot parse integer from empty string";
inline constexpr std::string_view kNumberInvalidDigitReason = "invalid digit found in string";
inline constexpr std::string_view kNumberTooLargeReason = "number too large to fit in target type";

// The value of a decimal text, or the reason it has none.
struct UnsignedParse {
    std::uint64_t value = 0;
    std::string_view reason;  // empty on success, else one of the reason texts above

    bool ok() const { return reason.empty(); }
};

// Reads an unsigned 64-bit decimal number: an optional single leading "+", then one or more
// ASCII digits and nothing else (leading zeros are fine). The text is examined left to right
// and the first problem met decides the reason.
UnsignedParse parse_unsigned_decimal(std::string_view text);

// Whether a text is a negative whole number: "-", then what parse_unsigned_decimal reads (such
// as "-1", "-007"; never "-+1" or "--1").
bool is_negative_whole_number(std::string_view text);

}  // namespace run_front_end
