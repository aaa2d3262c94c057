#pragma once

// How values show in failure reports: a user's PrintTo(const T&, std::ostream*) found beside
// the type comes first, then the run front end's rendering (render_debug, which takes
// operator<<), and for a type with neither its bytes, as GoogleTest shows them.

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>

#include "run_front_end/render_debug.h"

namespace testing {
namespace internal {

template <typename T>
concept has_print_to = requires(const T& value, std::ostream* out) {
    PrintTo(value, out);
};

// "4-byte object <01-00 00-00>", GoogleTest's rendering of a value it cannot print.
std::string render_bytes(const unsigned char* bytes, std::size_t count);

template <typename T>
std::string render_value(const T& value) {
    if constexpr (has_print_to<T>) {
        std::ostringstream out;
        PrintTo(value, &out);
        return out.str();
    } else if constexpr (::run_front_end::detail::renderable<T>) {
        return ::run_front_end::render_debug(value);
    } else {
        return render_bytes(reinterpret_cast<const unsigned char*>(&value), sizeof(T));
    }
}

}  // namespace internal

// The text a failure report shows of `value`.
template <typename T>
std::string PrintToString(const T& value) {
    return internal::render_value(value);
}

}  // namespace testing
