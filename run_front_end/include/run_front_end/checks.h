#pragma once

// The checks that scenario code uses. A failed CHECK writes the failure report and stops the
// test's thread; a failed EXPECT writes the same report and lets the test go on, which then
// ends failed. The location is the check's own place in the source.
//
//   CHECK(condition[, message])           "assertion failed: condition[: message]"
//   CHECK_EQ(left, right[, message])      "assertion `left == right` failed[: message]
//                                            left: {left}
//                                           right: {right}"
//   CHECK_NE, CHECK_LT, CHECK_LE, CHECK_GT, CHECK_GE: the same with !=, <, <=, >, >=
//   EXPECT, EXPECT_EQ, EXPECT_NE, EXPECT_LT, EXPECT_LE, EXPECT_GT, EXPECT_GE: the same
//   reports, going on
//
// The values are shown by render_debug. The message is text: anything that converts to
// std::string_view. Each check also has a prefixed form (RFE_CHECK, RFE_CHECK_EQ, ...).
// Exception checks (CHECK_THROWS, ...) are in exception_checks.h, approximate comparisons
// (CHECK_NEAR, CHECK_APPROX) in approximate_checks.h, checks against matchers (CHECK_THAT) in
// matchers.h; this header brings them all.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "run_front_end/failure_stop.h"
#include "run_front_end/render_debug.h"
#include "run_front_end/source_location.h"

namespace run_front_end {

inline void check_that(bool condition, std::string_view failure_message,
                       SourcePlace where = SourcePlace::current()) {
    if (!condition)
        raise_failure(std::string(failure_message), where);
}

inline void expect_that(bool condition, std::string_view failure_message,
                        SourcePlace where = SourcePlace::current()) {
    if (!condition)
        report_failure_and_go_on(std::string(failure_message), where);
}

// The message a plain check may take after its condition: CHECK(condition, "why").
struct CheckMessage {
    std::string_view text;
};

// "assertion failed: {condition}: {message}".
inline void check_that(bool condition, std::string_view failure_message, CheckMessage message,
                       SourcePlace where = SourcePlace::current()) {
    if (!condition)
        raise_failure(std::string(failure_message) + ": " + std::string(message.text), where);
}

inline void expect_that(bool condition, std::string_view failure_message, CheckMessage message,
                        SourcePlace where = SourcePlace::current()) {
    if (!condition) {
        report_failure_and_go_on(std::string(failure_message) + ": " + std::string(message.text),
                                 where);
    }
}

enum class Comparison : unsigned char { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// "==", "!=", "<", "<=", ">", ">=".
std::string_view comparison_operator(Comparison comparison);

// The message of a comparison that does not hold:
// "assertion `left {op} right` failed[: {message}]\n  left: {left}\n right: {right}".
std::string comparison_failure_message(Comparison comparison, const std::string& left,
                                       const std::string& right,
                                       std::optional<std::string_view> message = std::nullopt);

namespace detail {

// Integers other than bool and the character types, which std::cmp_equal and its kin take.
template <typename T>
concept plain_integer = std::is_integral_v<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                        !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                        !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

// Texts compare as texts, never by address: a char array (a string literal) as the text it
// holds, and a character pointer (const char*, char*), whatever it is compared with, as the
// text it points to. A null character pointer is no text and is never read: it equals only
// another null one (or nullptr) and orders before every text. (Cast to const void* to compare
// addresses.)
template <typename Left, typename Right>
inline constexpr bool compares_as_texts = text_pointer<Left> || text_pointer<Right>;

template <bool AsTexts, typename T>
decltype(auto) comparand(const T& value) {
    if constexpr (AsTexts && std::is_null_pointer_v<T>) {
        return std::optional<std::string_view>();
    } else if constexpr (AsTexts && text_pointer<T>) {
        return value == nullptr ? std::optional<std::string_view>()
                                : std::optional<std::string_view>(value);
    } else if constexpr (text_array<T>) {
        return as_text(value);
    } else {
        return (value);
    }
}

// Called only for a comparison whose operator does not exist for the two types: the
// compiler's error names the operator and both types in one line.
template <Comparison Op, typename Left, typename Right>
void the_comparison_has_no_operator_for_these_types() = delete;

template <Comparison Op, typename Left, typename Right>
concept comparable = requires(const Left& l, const Right& r) {
    requires(Op != Comparison::Equal || requires { static_cast<bool>(l == r); });
    requires(Op != Comparison::NotEqual || requires { static_cast<bool>(l != r); });
    requires(Op != Comparison::Less || requires { static_cast<bool>(l < r); });
    requires(Op != Comparison::LessEqual || requires { static_cast<bool>(l <= r); });
    requires(Op != Comparison::Greater || requires { static_cast<bool>(l > r); });
    requires(Op != Comparison::GreaterEqual || requires { static_cast<bool>(l >= r); });
};

template <Comparison Op, typename Left, typename Right>
bool holds(const Left& left, const Right& right) {
    constexpr bool kTexts = compares_as_texts<Left, Right>;
    if constexpr (plain_integer<Left> && plain_integer<Right>) {
        // By value, whatever the signedness: CHECK_EQ(items.size(), 2) and CHECK_LT(-1, 1u)
        // mean what they say.
        if constexpr (Op == Comparison::Equal)
            return std::cmp_equal(left, right);
        else if constexpr (Op == Comparison::NotEqual)
            return std::cmp_not_equal(left, right);
        else if constexpr (Op == Comparison::Less)
            return std::cmp_less(left, right);
        else if constexpr (Op == Comparison::LessEqual)
            return std::cmp_less_equal(left, right);
        else if constexpr (Op == Comparison::Greater)
            return std::cmp_greater(left, right);
        else
            return std::cmp_greater_equal(left, right);
    } else if constexpr (!comparable<Op, std::remove_cvref_t<decltype(comparand<kTexts>(left))>,
                                     std::remove_cvref_t<decltype(comparand<kTexts>(right))>>) {
        the_comparison_has_no_operator_for_these_types<Op, Left, Right>();
        return false;
    } else {
        const auto& l = comparand<kTexts>(left);
        const auto& r = comparand<kTexts>(right);
        if constexpr (Op == Comparison::Equal)
            return static_cast<bool>(l == r);
        else if constexpr (Op == Comparison::NotEqual)
            return static_cast<bool>(l != r);
        else if constexpr (Op == Comparison::Less)
            return static_cast<bool>(l < r);
        else if constexpr (Op == Comparison::LessEqual)
            return static_cast<bool>(l <= r);
        else if constexpr (Op == Comparison::Greater)
            return static_cast<bool>(l > r);
        else
            return static_cast<bool>(l >= r);
    }
}

template <typename T>
concept message_text = std::convertible_to<const T&, std::string_view>;

// Whether the arguments make one of the two forms of a comparison check.
template <typename... Arguments>
constexpr bool is_check_form() {
    if constexpr (sizeof...(Arguments) == 2)
        return true;
    else if constexpr (sizeof...(Arguments) == 3)
        return message_text<std::tuple_element_t<2, std::tuple<Arguments...>>>;
    else
        return false;
}

}  // namespace detail

// A comparison check: (left, right) or (left, right, message). The CHECK macros below call
// it; the EXPECT macros call expect_comparison, which reports and goes on.
template <Comparison Op, typename Left, typename Right>
void check_comparison(const Left& left, const Right& right,
                      SourcePlace where = SourcePlace::current()) {
    if (!detail::holds<Op>(left, right))
        raise_failure(comparison_failure_message(Op, render_debug(left), render_debug(right)),
                      where);
}

template <Comparison Op, typename Left, typename Right, detail::message_text Message>
void check_comparison(const Left& left, const Right& right, const Message& message,
                      SourcePlace where = SourcePlace::current()) {
    if (!detail::holds<Op>(left, right)) {
        raise_failure(comparison_failure_message(Op, render_debug(left), render_debug(right),
                                                 std::string_view(message)),
                      where);
    }
}

template <Comparison Op, typename Left, typename Right>
void expect_comparison(const Left& left, const Right& right,
                       SourcePlace where = SourcePlace::current()) {
    if (!detail::holds<Op>(left, right)) {
        report_failure_and_go_on(
            comparison_failure_message(Op, render_debug(left), render_debug(right)), where);
    }
}

template <Comparison Op, typename Left, typename Right, detail::message_text Message>
void expect_comparison(const Left& left, const Right& right, const Message& message,
                       SourcePlace where = SourcePlace::current()) {
    if (!detail::holds<Op>(left, right)) {
        report_failure_and_go_on(
            comparison_failure_message(Op, render_debug(left), render_debug(right),
                                       std::string_view(message)),
            where);
    }
}

namespace detail {

// The message of CHECK(condition, message); any other form is one error that says what to
// write.
template <typename... Arguments>
CheckMessage check_message(const Arguments&... arguments) {
    if constexpr (sizeof...(Arguments) == 1 && (message_text<Arguments> && ...)) {
        return CheckMessage{std::string_view(arguments...)};
    } else {
        static_assert(kDependentFalse<Arguments...>,
                      "a plain check takes (condition) or (condition, message), with a message "
                      "that converts to std::string_view");
        return {};
    }
}

}  // namespace detail

// Any other call: one message instead of a list of candidates that do not fit.
template <Comparison Op, typename... Arguments>
requires(!detail::is_check_form<Arguments...>()) void check_comparison(const Arguments&...) {
    static_assert(detail::kDependentFalse<Arguments...>,
                  "a comparison check takes (left, right) or (left, right, message), with a "
                  "message that converts to std::string_view");
}
template <Comparison Op, typename... Arguments>
requires(!detail::is_check_form<Arguments...>()) void expect_comparison(const Arguments&...) {
    static_assert(detail::kDependentFalse<Arguments...>,
                  "a comparison check takes (left, right) or (left, right, message), with a "
                  "message that converts to std::string_view");
}

// A required lookup: the found value, or a failure with `message` alone.
template <typename T>
const T& must_exist(const T* found, std::string_view message,
                    SourcePlace where = SourcePlace::current()) {
    if (found == nullptr)
        raise_failure(std::string(message), where);
    return *found;
}

}  // namespace run_front_end

// A plain check: "assertion failed: " and the condition as written, then ": " and the
// message when one is given.
#define RFE_CHECK(condition, ...)                                           \
    ::run_front_end::check_that(static_cast<bool>(condition),               \
                                "assertion failed: " #condition __VA_OPT__( \
                                    , ::run_front_end::detail::check_message(__VA_ARGS__)))
#define RFE_EXPECT(condition, ...)                                           \
    ::run_front_end::expect_that(static_cast<bool>(condition),               \
                                 "assertion failed: " #condition __VA_OPT__( \
                                     , ::run_front_end::detail::check_message(__VA_ARGS__)))

// The comparison checks: the actual value on the left, the expected one on the right, and
// an optional message. The arguments go to the function as they are, so that a braced value
// with commas in it (Calls{"a", "b"}) stays one argument.
#define RFE_COMPARE(check, op, ...) \
    ::run_front_end::check<::run_front_end::Comparison::op>(__VA_ARGS__)
#define RFE_CHECK_EQ(...) RFE_COMPARE(check_comparison, Equal, __VA_ARGS__)
#define RFE_CHECK_NE(...) RFE_COMPARE(check_comparison, NotEqual, __VA_ARGS__)
#define RFE_CHECK_LT(...) RFE_COMPARE(check_comparison, Less, __VA_ARGS__)
#define RFE_CHECK_LE(...) RFE_COMPARE(check_comparison, LessEqual, __VA_ARGS__)
#define RFE_CHECK_GT(...) RFE_COMPARE(check_comparison, Greater, __VA_ARGS__)
#define RFE_CHECK_GE(...) RFE_COMPARE(check_comparison, GreaterEqual, __VA_ARGS__)
#define RFE_EXPECT_EQ(...) RFE_COMPARE(expect_comparison, Equal, __VA_ARGS__)
#define RFE_EXPECT_NE(...) RFE_COMPARE(expect_comparison, NotEqual, __VA_ARGS__)
#define RFE_EXPECT_LT(...) RFE_COMPARE(expect_comparison, Less, __VA_ARGS__)
#define RFE_EXPECT_LE(...) RFE_COMPARE(expect_comparison, LessEqual, __VA_ARGS__)
#define RFE_EXPECT_GT(...) RFE_COMPARE(expect_comparison, Greater, __VA_ARGS__)
#define RFE_EXPECT_GE(...) RFE_COMPARE(expect_comparison, GreaterEqual, __VA_ARGS__)

// The short forms, unless a suite switched them off (see test_registration.h).
#ifndef RFE_NO_SHORT_MACROS
// Spelled out, not forwarded, so that the condition is quoted exactly as written.
#define CHECK(condition, ...)                                               \
    ::run_front_end::check_that(static_cast<bool>(condition),               \
                                "assertion failed: " #condition __VA_OPT__( \
                                    , ::run_front_end::detail::check_message(__VA_ARGS__)))
#define EXPECT(condition, ...)                                               \
    ::run_front_end::expect_that(static_cast<bool>(condition),               \
                                 "assertion failed: " #condition __VA_OPT__( \
                                     , ::run_front_end::detail::check_message(__VA_ARGS__)))
#define CHECK_EQ(...) RFE_CHECK_EQ(__VA_ARGS__)
#define CHECK_NE(...) RFE_CHECK_NE(__VA_ARGS__)
#define CHECK_LT(...) RFE_CHECK_LT(__VA_ARGS__)
#define CHECK_LE(...) RFE_CHECK_LE(__VA_ARGS__)
#define CHECK_GT(...) RFE_CHECK_GT(__VA_ARGS__)
#define CHECK_GE(...) RFE_CHECK_GE(__VA_ARGS__)
#define EXPECT_EQ(...) RFE_EXPECT_EQ(__VA_ARGS__)
#define EXPECT_NE(...) RFE_EXPECT_NE(__VA_ARGS__)
#define EXPECT_LT(...) RFE_EXPECT_LT(__VA_ARGS__)
#define EXPECT_LE(...) RFE_EXPECT_LE(__VA_ARGS__)
#define EXPECT_GT(...) RFE_EXPECT_GT(__VA_ARGS__)
#define EXPECT_GE(...) RFE_EXPECT_GE(__VA_ARGS__)
#endif

#include "run_front_end/approximate_checks.h"
#include "run_front_end/context.h"
#include "run_front_end/exception_checks.h"
#include "run_front_end/matchers.h"
