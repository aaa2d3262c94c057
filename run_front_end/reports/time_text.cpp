#include "time_text.h"

#include <cstdio>

namespace run_front_end {
namespace {

std::string seconds_text(Duration time, int decimals) {
    const double seconds = static_cast<double>(time.count() / 1'000'000'000) +
                           static_cast<double>(time.count() % 1'000'000'000) / 1e9;
    char text[64];
    std::snprintf(text, sizeof text, "%.*fs", decimals, seconds);
    return text;
}

}  // namespace

std::string test_time_text(Duration time) {
    return seconds_text(time, 3);
}
std::string run_time_text(Duration time) {
    return seconds_text(time, 2);
}

}  // namespace run_front_end
