#pragma once

// Checks of what an expression throws. Each has a stopping CHECK form and an EXPECT form
// that goes on:
//
//   CHECK_THROWS(expression)               throws anything
//   CHECK_THROWS_AS(expression, Type)      throws a Type (or a type derived from it)
//   CHECK_THROWS_WITH(expression, "text")  throws something whose text contains "text"
//   CHECK_NOTHROW(expression)              throws nothing
//
// The text of a thrown value is what failure messages show of it: what() of a
// std::exception, or a thrown std::string, std::string_view or C string. A failed check
// says what was expected and what happened:
//
//   expected `parse("x")` to throw std::invalid_argument, but it threw
//   std::out_of_range("bad digit")
//
// A failed check inside the expression is that check's failure, never a throw the check
// counts: it goes on stopping the test.

#include <optional>
#include <string>
#include <string_view>

#include "run_front_end/failure_stop.h"
#include "run_front_end/render_debug.h"
#include "run_front_end/source_location.h"

namespace run_front_end {

namespace detail {

// Inside a catch block: whether the exception must travel on untouched, being a failure stop
// or the unwinding of a thread's exit or cancellation.
bool exception_must_travel();
// Inside a catch block: the exception's type and its text, as in "std::runtime_error(\"bad\")",
// or its type alone when it carries no text.
std::string describe_current_exception();
// Inside a catch block: whether the exception's text contains `text`.
bool current_exception_text_contains(std::string_view text);

std::string thrown_nothing_message(std::string_view expectation);
std::string thrown_otherwise_message(std::string_view expectation);

// Runs `expression` and says why it did not throw as `matches` wants, or nothing when it did.
// `expectation` is the message's start, "expected `...` to throw ...".
template <typename Expression, typename Matches>
std::optional<std::string> throw_failure(Expression&& expression, Matches&& matches,
                                         const std::string& expectation) {
    try {
        expression();
    } catch (...) {
        if (exception_must_travel())
            throw;
        if (matches())
            return std::nullopt;
        return thrown_otherwise_message(expectation);
    }
    return thrown_nothing_message(expectation);
}

template <typename Expected, typename Expression>
std::optional<std::string> throw_as_failure(Expression&& expression, std::string_view expectation) {
    try {
        expression();
    } catch (const FailureStop&) {
        throw;
    } catch (const Expected&) {
        return std::nullopt;
    } catch (...) {
        if (exception_must_travel())
            throw;
        return thrown_otherwise_message(expectation);
    }
    return thrown_nothing_message(expectation);
}

template <typename Expression>
std::optional<std::string> nothrow_failure(Expression&& expression, std::string_view expectation) {
    try {
        expression();
    } catch (...) {
        if (exception_must_travel())
            throw;
        return std::string(expectation) + ", but it threw " + describe_current_exception();
    }
    return std::nullopt;
}

}  // namespace detail

// Reports the failure of an exception check, if it has one, then stops or goes on. Called
// straight from the check's place, so that a trace shows the test's frames and no more.
inline void check_outcome(AfterFailure then, std::optional<std::string> failure,
                          SourcePlace where = SourcePlace::current()) {
    if (failure)
        fail_check(then, std::move(*failure), where);
}

}  // namespace run_front_end

#define RFE_THROW_CHECK(then, failure) \
    ::run_front_end::check_outcome(::run_front_end::AfterFailure::then, failure)

#define RFE_THROWS(then, expression)                                                       \
    RFE_THROW_CHECK(then, ::run_front_end::detail::throw_failure(                          \
                              [&] { static_cast<void>(expression); }, [] { return true; }, \
                              "expected `" #expression "` to throw"))
#define RFE_THROWS_AS(then, expression, Type)                              \
    RFE_THROW_CHECK(then, ::run_front_end::detail::throw_as_failure<Type>( \
                              [&] { static_cast<void>(expression); },      \
                              "expected `" #expression "` to throw " #Type))
#define RFE_THROWS_WITH(then, expression, text)                                                   \
    RFE_THROW_CHECK(                                                                              \
        then, ::run_front_end::detail::throw_failure(                                             \
                  [&] { static_cast<void>(expression); },                                         \
                  [&] { return ::run_front_end::detail::current_exception_text_contains(text); }, \
                  "expected `" #expression "` to throw with a text containing " +                 \
                      ::run_front_end::render_debug(::std::string_view(text))))
#define RFE_NOTHROW(then, expression)                                                          \
    RFE_THROW_CHECK(                                                                           \
        then, ::run_front_end::detail::nothrow_failure([&] { static_cast<void>(expression); }, \
                                                       "expected `" #expression "` not to throw"))

#define RFE_CHECK_THROWS(expression) RFE_THROWS(Stop, expression)
#define RFE_CHECK_THROWS_AS(expression, Type) RFE_THROWS_AS(Stop, expression, Type)
#define RFE_CHECK_THROWS_WITH(expression, text) RFE_THROWS_WITH(Stop, expression, text)
#define RFE_CHECK_NOTHROW(expression) RFE_NOTHROW(Stop, expression)
#define RFE_EXPECT_THROWS(expression) RFE_THROWS(GoOn, expression)
#define RFE_EXPECT_THROWS_AS(expression, Type) RFE_THROWS_AS(GoOn, expression, Type)
#define RFE_EXPECT_THROWS_WITH(expression, text) RFE_THROWS_WITH(GoOn, expression, text)
#define RFE_EXPECT_NOTHROW(expression) RFE_NOTHROW(GoOn, expression)

#ifndef RFE_NO_SHORT_MACROS
#define CHECK_THROWS(expression) RFE_CHECK_THROWS(expression)
#define CHECK_THROWS_AS(expression, Type) RFE_CHECK_THROWS_AS(expression, Type)
#define CHECK_THROWS_WITH(expression, text) RFE_CHECK_THROWS_WITH(expression, text)
#define CHECK_NOTHROW(expression) RFE_CHECK_NOTHROW(expression)
#define EXPECT_THROWS(expression) RFE_EXPECT_THROWS(expression)
#define EXPECT_THROWS_AS(expression, Type) RFE_EXPECT_THROWS_AS(expression, Type)
#define EXPECT_THROWS_WITH(expression, text) RFE_EXPECT_THROWS_WITH(expression, text)
#define EXPECT_NOTHROW(expression) RFE_EXPECT_NOTHROW(expression)
#endif
