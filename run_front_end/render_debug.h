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
