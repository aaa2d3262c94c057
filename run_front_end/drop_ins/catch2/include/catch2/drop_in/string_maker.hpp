#pragma once

// How values show in reports: a Catch::StringMaker<T> specialisation when the suite gives
// one, else the run front end's rendering (which takes operator<<), else "{?}" as the other
// harness shows a value it cannot write.

#include <string>
#include <type_traits>

#include "catch2/drop_in/prelude.hpp"

namespace Catch {

// Specialise with `static std::string convert(T const&)`.
template <typename T, typename = void>
struct StringMaker {
    static constexpr bool rfe_unspecialised = true;
};

namespace Detail {

template <typename T>
std::string stringify(const T& value) {
    using Plain = std::remove_cvref_t<T>;
    if constexpr (!requires { StringMaker<Plain>::rfe_unspecialised; })
        return StringMaker<Plain>::convert(value);
    else if constexpr (::run_front_end::detail::renderable<Plain>)
        return ::run_front_end::render_debug(value);
    else
        return "{?}";
}

}  // namespace Detail
}  // namespace Catch
