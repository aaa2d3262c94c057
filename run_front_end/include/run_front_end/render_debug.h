#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace run_front_end {

// The debug rendering of values in failure messages. In order of precedence:
//
//   a rendering hook   `debug_text(value)`, found next to the type, returning text: its text
//   texts              std::string, std::string_view, const char*, char arrays: "quoted"
//   bool               true, false
//   characters         char, wchar_t, char8_t, char16_t, char32_t: 'a', '\n', '\''
//   integers           every other integer type (int8_t and uint8_t too), in decimal
//   floating point     the shortest decimal that reads back to the same value
//   enumerations       a scoped one's operator<< when it has one, else the underlying number
//   pointers           0x7ffd5a1c, or nullptr; std::nullptr_t is nullptr
//   std::optional      the value, or nullopt when empty; std::nullopt is nullopt
//   std::variant       the held alternative (valueless when it holds none); monostate
//   operator<<         what it writes to a std::ostream, unchanged
//   key/value ranges   {key: value, key: value} (std::map, std::unordered_map, ...)
//   other ranges       [a, b] (std::vector, std::set, std::array, arrays, ...)
//   tuple-likes        (a, b) (std::pair, std::tuple)
//
// A type with none of these does not compile, with one message that says how to give it a
// rendering.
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

namespace detail {

// A character between single quotes, with the escapes of a text except that the single
// quote is escaped (\') and the double quote is not. A code point that is no Unicode scalar
// value (a lone surrogate of a char16_t, say) is escaped like any unprintable one.
std::string render_character(char32_t code_point);
// A char is a UTF-8 code unit: one below 0x80 is that character, any other the byte in
// hexadecimal ('\xe9'), since alone it is no character.
std::string render_code_unit(unsigned char byte);

std::string render_integer(long long value);
std::string render_integer(unsigned long long value);

// Fixed notation from 1e-4 up to below 1e16, with ".0" on whole values (1.0, 0.3,
// 0.30000000000000004, 1000000.0); outside that the same digits with an exponent (1e16,
// 1.5e-7); inf, -inf and NaN.
std::string render_floating(float value);
std::string render_floating(double value);
std::string render_floating(long double value);

// "0x" and the address in lower-case hexadecimal, or "nullptr" for the null pointer.
std::string render_address(std::uintptr_t address);

// What `write` writes of `value` to a string stream.
std::string render_streamed(void (*write)(std::ostream&, const void*), const void* value);

template <typename... T>
inline constexpr bool kDependentFalse = false;

template <typename T>
concept has_debug_text = requires(const T& value) {
    { debug_text(value) } -> std::convertible_to<std::string_view>;
};

template <typename T>
concept character = std::same_as<T, char> || std::same_as<T, wchar_t> || std::same_as<T, char8_t> ||
    std::same_as<T, char16_t> || std::same_as<T, char32_t>;

template <typename T>
concept text_pointer =
    std::is_pointer_v<T> && std::same_as < std::remove_const_t<std::remove_pointer_t<T>>,
char > ;

template <typename T>
concept text_array = std::is_array_v<T> && std::same_as < std::remove_cv_t<std::remove_extent_t<T>>,
char > ;

template <typename T>
struct is_std_string : std::false_type {};
template <typename Traits, typename Allocator>
struct is_std_string<std::basic_string<char, Traits, Allocator>> : std::true_type {};
template <typename Traits>
struct is_std_string<std::basic_string_view<char, Traits>> : std::true_type {};

template <typename T>
concept text = is_std_string<T>::value || text_pointer<T> || text_array<T>;

template <typename T>
concept streamable = requires(std::ostream& out, const T& value) {
    out << value;
};

// An unscoped enumeration converts to its underlying type, so operator<< always takes it as
// a number (or as a character, with char beneath); only a scoped one's operator<< is its
// own.
template <typename T>
concept scoped_enum = std::is_enum_v<T> && !std::is_convertible_v<T, std::underlying_type_t<T>>;

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

template <typename T>
struct is_variant : std::false_type {};
template <typename... T>
struct is_variant<std::variant<T...>> : std::true_type {};

namespace range_access {
using std::begin;
using std::end;

// A range that can be walked through a constant reference, with begin and end as members,
// as free functions found next to the type, or as those of an array.
template <typename T>
concept iterable = requires(const T& range) {
    begin(range) != end(range);
    *begin(range);
};

template <typename T>
using element_t = std::remove_cvref_t<decltype(*begin(std::declval<const T&>()))>;
}  // namespace range_access

// A range of itself (std::filesystem::path is one) would render forever.
template <typename T>
concept list = range_access::iterable<T> && !std::same_as<range_access::element_t<T>, T>;

template <typename T>
concept tuple_like = requires {
    std::tuple_size<T>::value;
};

// A range of key/value pairs that names its key and mapped types, as the standard maps do.
template <typename T>
concept key_value_range = list<T> && requires {
    typename T::key_type;
    typename T::mapped_type;
} && tuple_like<range_access::element_t<T>>;

// Whether render_debug takes a T: one of its renderings takes it, and each part that rendering
// shows (an optional's value, a variant's alternatives, a range's elements, a tuple's
// elements) has a rendering too. Follows render_debug's order of renderings.
template <typename T>
constexpr bool has_rendering();

template <typename T>
struct alternatives_have_rendering : std::false_type {};
template <typename... T>
struct alternatives_have_rendering<std::variant<T...>>
    : std::bool_constant<(has_rendering<T>() && ...)> {};

template <typename Tuple, std::size_t... I>
constexpr bool elements_have_rendering(std::index_sequence<I...>) {
    using std::get;
    return (has_rendering<std::remove_cvref_t<decltype(get<I>(std::declval<const Tuple&>()))>>() &&
            ...);
}

template <typename T>
constexpr bool has_rendering() {
    if constexpr (has_debug_text<T> || text<T> || std::is_arithmetic_v<T> || std::is_enum_v<T> ||
                  std::is_pointer_v<T> || std::is_null_pointer_v<T> ||
                  std::same_as<T, std::nullopt_t>) {
        return true;
    } else if constexpr (is_optional<T>::value) {
        return has_rendering<typename T::value_type>();
    } else if constexpr (is_variant<T>::value) {
        return alternatives_have_rendering<T>::value;
    } else if constexpr (std::same_as<T, std::monostate> || streamable<T>) {
        return true;
    } else if constexpr (list<T>) {
        return has_rendering<range_access::element_t<T>>();
    } else if constexpr (tuple_like<T>) {
        return elements_have_rendering<T>(std::make_index_sequence<std::tuple_size_v<T>>{});
    } else {
        return false;
    }
}

// A type that render_debug takes, all its parts included.
template <typename T>
concept renderable = has_rendering<T>();

template <typename T>
std::string_view as_text(const T& value) {
    if constexpr (text_array<T>) {
        // Up to the first NUL, never past the array's end.
        std::size_t length = 0;
        while (length < std::extent_v<T> && value[length] != '\0')
            ++length;
        return std::string_view(value, length);
    } else {
        return std::string_view(value);
    }
}

}  // namespace detail

template <typename T>
std::string render_debug(const T& value);

namespace detail {

template <typename Tuple, std::size_t... I>
std::string render_tuple([[maybe_unused]] const Tuple& value, std::index_sequence<I...>) {
    using std::get;
    std::string rendered = "(";
    ((rendered += (I == 0 ? "" : ", "), rendered += render_debug(get<I>(value))), ...);
    rendered += ")";
    return rendered;
}

template <typename T>
std::string render_range(const T& range) {
    using std::begin;
    using std::end;
    constexpr bool kKeyValue = key_value_range<T>;
    std::string rendered = kKeyValue ? "{" : "[";
    bool first = true;
    for (auto it = begin(range); it != end(range); ++it) {
        if (!first)
            rendered += ", ";
        first = false;
        if constexpr (kKeyValue) {
            using std::get;
            rendered += render_debug(get<0>(*it));
            rendered += ": ";
            rendered += render_debug(get<1>(*it));
        } else {
            rendered += render_debug(*it);
        }
    }
    rendered += kKeyValue ? "}" : "]";
    return rendered;
}

}  // namespace detail

template <typename T>
std::string render_debug(const T& value) {
    if constexpr (detail::has_debug_text<T>) {
        return std::string(debug_text(value));
    } else if constexpr (detail::text<T>) {
        if constexpr (detail::text_pointer<T>) {
            if (value == nullptr)
                return "nullptr";
        }
        return render_debug(detail::as_text(value));
    } else if constexpr (std::same_as<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::same_as<T, char> || std::same_as<T, char8_t>) {
        return detail::render_code_unit(static_cast<unsigned char>(value));
    } else if constexpr (detail::character<T>) {
        return detail::render_character(static_cast<char32_t>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return detail::render_integer(static_cast<long long>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return detail::render_integer(static_cast<unsigned long long>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        return detail::render_floating(value);
    } else if constexpr (detail::scoped_enum<T> && detail::streamable<T>) {
        return detail::render_streamed(
            [](std::ostream& out, const void* v) { out << *static_cast<const T*>(v); }, &value);
    } else if constexpr (std::is_enum_v<T>) {
        // Through the integer rendering, so that an enumeration over char is a number too.
        using Underlying = std::underlying_type_t<T>;
        if constexpr (std::is_signed_v<Underlying>)
            return detail::render_integer(static_cast<long long>(value));
        else
            return detail::render_integer(static_cast<unsigned long long>(value));
    } else if constexpr (std::is_null_pointer_v<T>) {
        return "nullptr";
    } else if constexpr (std::is_pointer_v<T>) {
        return detail::render_address(reinterpret_cast<std::uintptr_t>(value));
    } else if constexpr (std::same_as<T, std::nullopt_t>) {
        return "nullopt";
    } else if constexpr (detail::is_optional<T>::value) {
        return value.has_value() ? render_debug(*value) : "nullopt";
    } else if constexpr (detail::is_variant<T>::value) {
        if (value.valueless_by_exception())
            return "valueless";
        return std::visit([](const auto& held) { return render_debug(held); }, value);
    } else if constexpr (std::same_as<T, std::monostate>) {
        return "monostate";
    } else if constexpr (detail::streamable<T>) {
        return detail::render_streamed(
            [](std::ostream& out, const void* v) { out << *static_cast<const T*>(v); }, &value);
    } else if constexpr (detail::list<T>) {
        return detail::render_range(value);
    } else if constexpr (detail::tuple_like<T>) {
        return detail::render_tuple(value, std::make_index_sequence<std::tuple_size_v<T>>{});
    } else {
        static_assert(detail::kDependentFalse<T>,
                      "render_debug: this type has no rendering; give it `std::string_view "
                      "debug_text(const T&)` beside the type, or an `operator<<(std::ostream&, "
                      "const T&)`");
        return {};
    }
}

}  // namespace run_front_end
