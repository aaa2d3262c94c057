#include "number_parsing.h"

#include <limits>

namespace run_front_end {

UnsignedParse parse_unsigned_decimal(std::string_view text) {
    if (text.empty())
        return {0, kNumberEmptyReason};
    std::string_view digits = text;
    if (digits.front() == '+')
        digits.remove_prefix(1);
    // A lone sign has no digit at all; that counts as a bad digit, not as an empty text.
    if (digits.empty())
        return {0, kNumberInvalidDigitReason};

    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return {0, kNumberInvalidDigitReason};
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (kMax - digit) / 10)
            return {0, kNumberTooLargeReason};
        value = value * 10 + digit;
    }
    return {value, {}};
}

bool is_negative_whole_number(std::string_view text) {
    return text.size() > 1 && text[0] == '-' && text[1] != '+' &&
           parse_unsigned_decimal(text.substr(1)).ok();
}

}  // namespace run_front_end
