#include "time_text.h"

#include <charconv>
#include <system_error>

namespace run_front_end {
namespace {

// Fixed decimals, rounded from the exact value of the double like printf's "%.*f", but with
// a point whatever the C locale says (a test may set one with a decimal comma).
std::string seconds_text(Duration time, int decimals) {
    const double seconds = static_cast<double>(time.count() / 1'000'000'000) +
                           static_cast<double>(time.count() % 1'000'000'000) / 1e9;
    char text[64];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof text - 1, seconds, std::chars_format::fixed, decimals);
    std::string formatted(text, result.ec == std::errc() ? result.ptr : text);
    formatted.push_back('s');
    return formatted;
}

}  // namespace

std::string test_time_text(Duration time) {
    return seconds_text(time, 3);
}
std::string run_time_text(Duration time) {
    return seconds_text(time, 2);
}

}  // namespace run_front_end
