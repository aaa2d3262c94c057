#include "unicode_classes.h"

#include <algorithm>
#include <iterator>

namespace run_front_end {
namespace {

// An inclusive range of code points.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

#include "unicode_tables.inc"

// Binary search needs the order the generator promises: ascending, and each range ends
// before the next one starts (touching ranges would have been merged).
template <std::size_t N>
constexpr bool is_well_formed(const CodePointRange (&ranges)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (ranges[i].first > ranges[i].last || ranges[i].last > 0x10FFFF)
            return false;
        if (i != 0 && ranges[i - 1].last + 1 >= ranges[i].first)
            return false;
    }
    return true;
}
static_assert(is_well_formed(kPrintableRanges));
static_assert(is_well_formed(kGraphemeExtendRanges));

template <std::size_t N>
bool contains(const CodePointRange (&ranges)[N], char32_t code_point) {
    // The first range that does not end before the code point is the only candidate.
    const auto* candidate = std::partition_point(
        std::begin(ranges), std::end(ranges),
        [code_point](const CodePointRange& range) { return range.last < code_point; });
    return candidate != std::end(ranges) && candidate->first <= code_point;
}

}  // namespace

bool is_printable(char32_t code_point) {
    if (code_point < 0x7F)  // ASCII: everything from the blank to the tilde
        return code_point >= 0x20;
    return contains(kPrintableRanges, code_point);
}

bool is_grapheme_extender(char32_t code_point) {
    if (code_point < kGraphemeExtendRanges[0].first)
        return false;
    return contains(kGraphemeExtendRanges, code_point);
}

}  // namespace run_front_end
