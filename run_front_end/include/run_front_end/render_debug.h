#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace run_front_end {

// The debug rendering of values in failure messages:
//   texts    -> "quoted, with escapes"
//   lists    -> [a, b]
//   states   -> their name, through a `debug_text(value)` found next to the type
//
// A text is read as UTF-8 and written between double quotes. The blank to the tilde are
// copied, except `"` and `\`; NUL, tab, line feed, carriage return, `"` and `\` become
// \0 \t \n \r \" \\ (the single quote stays as it is). Any other character is copied when
// it is printable and not a grapheme extender (unicode_classes.h); otherwise it becomes
// \u{hex}, lower-case without leading zeros: 0x01 -> \u{1}, U+0301 -> \u{301}.
//
// Texts are meant to be valid UTF-8. Should one hold an invalid sequence anyway, each
// maximal invalid subpart (the unit that utf8_lossy replaces) is written as \u{fffd}; a real
// U+FFFD is printable and copied, so the two stay distinguishable.
std::string render_debug(std::string_view text);
inline std::string render_debug(const std::string& text) {
    return render_debug(std::string_view(text));
}
inline std::string render_debug(const char* text) {
    return render_debug(std::string_view(text));
}

template <typename T>
requires requires(const T& value) {
    { debug_text(value) } -> std::convertible_to<std::string_view>;
}
std::string render_debug(const T& value) {
    return std::string(debug_text(value));
}

template <typename T>
std::string render_debug(const std::vector<T>& values) {
    std::string rendered = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            rendered += ", ";
        rendered += render_debug(values[i]);
    }
    rendered += "]";
    return rendered;
}

}  // namespace run_front_end
