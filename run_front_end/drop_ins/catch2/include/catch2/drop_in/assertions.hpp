#pragma once

// The assertions: REQUIRE stops the test (its pass of the sections), CHECK reports and goes
// on. A comparison written in REQUIRE(a == b) is taken apart into its two values, so that the
// report shows them:
//
//   assertion failed: a == b
//     expanded: 1 == 2
//
// Every report is the run front end's, at the assertion's place, with the context in scope.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "catch2/drop_in/prelude.hpp"
#include "catch2/drop_in/string_maker.hpp"

namespace Catch::Detail {

using ::run_front_end::AfterFailure;
using ::run_front_end::Comparison;
using ::run_front_end::SourcePlace;

// An assertion's expression, evaluated: whether it held, and its values written out when it
// did not.
struct Evaluated {
    bool held = true;
    std::string expansion;
};

// The values are written out only for a report: when the expression came out as `failing`.
template <Comparison Op, typename Left, typename Right>
Evaluated compare(const Left& left, const Right& right, bool failing) {
    const bool held = ::run_front_end::detail::holds<Op>(left, right);
    if (held != failing)
        return {held, {}};
    return {held, stringify(left) + " " + std::string(::run_front_end::comparison_operator(Op)) +
                      " " + stringify(right)};
}

// The left side of an assertion's expression, waiting for its operator.
template <typename Left>
class ExprLhs {
  public:
    ExprLhs(const Left& left, bool negated) : left_(left), negated_(negated) {}

    template <typename Right>
    Evaluated operator==(const Right& right) const {
        return compare<Comparison::Equal>(left_, right, negated_);
    }
    template <typename Right>
    Evaluated operator!=(const Right& right) const {
        return compare<Comparison::NotEqual>(left_, right, negated_);
    }
    template <typename Right>
    Evaluated operator<(const Right& right) const {
        return compare<Comparison::Less>(left_, right, negated_);
    }
    template <typename Right>
    Evaluated operator<=(const Right& right) const {
        return compare<Comparison::LessEqual>(left_, right, negated_);
    }
    template <typename Right>
    Evaluated operator>(const Right& right) const {
        return compare<Comparison::Greater>(left_, right, negated_);
    }
    template <typename Right>
    Evaluated operator>=(const Right& right) const {
        return compare<Comparison::GreaterEqual>(left_, right, negated_);
    }
    template <typename Right>
    Evaluated operator&&(const Right&) const {
        static_assert(kLeftOut<Right>,
                      "&& is not taken apart inside an assertion: wrap the expression in "
                      "parentheses, or write two assertions");
        return {};
    }
    template <typename Right>
    Evaluated operator||(const Right&) const {
        static_assert(kLeftOut<Right>,
                      "|| is not taken apart inside an assertion: wrap the expression in "
                      "parentheses");
        return {};
    }

    // An expression without an operator: its truth.
    Evaluated alone() const {
        const bool held = static_cast<bool>(left_);
        if (held != negated_)
            return {held, {}};
        return {held, stringify(left_)};
    }

  private:
    const Left& left_;
    bool negated_;
};

struct Decomposer {
    bool negated = false;

    template <typename Left>
    ExprLhs<Left> operator<=(const Left& left) const {
        return ExprLhs<Left>(left, negated);
    }
};

inline Evaluated evaluated(Evaluated result) {
    return result;
}
template <typename Left>
Evaluated evaluated(const ExprLhs<Left>& alone) {
    return alone.alone();
}

// Reports an assertion that did not hold ("assertion failed: {written}" and the expansion
// when it tells more), then stops or goes on. Each assertion ends the unscoped context.
void assertion_result(bool held, std::string_view written, const std::string& expansion,
                      bool negated, AfterFailure then, SourcePlace where);
// Reports `message` when the assertion did not hold, then stops or goes on.
void assertion_outcome(bool held, std::string message, AfterFailure then, SourcePlace where);
// Clears the messages of UNSCOPED_INFO: they go with the next assertion.
void assertion_done();

// The text of the exception being handled, as the other harness takes it: what() of a
// std::exception, a thrown std::string or C string, else "Unknown exception".
std::string current_exception_text();

// REQUIRE_THROWS_WITH: the whole text of what the expression throws equals `text`, or matches
// a string matcher.
template <typename Expression, typename Expected>
std::optional<std::string> throws_with_failure(Expression&& expression, const Expected& expected,
                                               std::string_view written) {
    std::string expectation = "expected `" + std::string(written) + "` to throw ";
    if constexpr (requires { expected.describe(); })
        expectation += "with a text that " + expected.describe();
    else
        expectation += "with the text " + ::run_front_end::render_debug(std::string(expected));
    try {
        expression();
    } catch (...) {
        if (::run_front_end::detail::exception_must_travel())
            throw;
        const std::string text = current_exception_text();
        bool matched = false;
        if constexpr (requires { expected.describe(); })
            matched = expected.match(text);
        else
            matched = text == std::string(expected);
        if (matched)
            return std::nullopt;
        return ::run_front_end::detail::thrown_otherwise_message(expectation);
    }
    return ::run_front_end::detail::thrown_nothing_message(expectation);
}

// REQUIRE_THAT.
template <typename Value, typename Matcher>
void that_result(const Value& value, const Matcher& matcher, std::string_view written,
                 AfterFailure then, SourcePlace where) {
    const bool held = static_cast<bool>(matcher.match(value));
    std::string message;
    if (!held) {
        message = ::run_front_end::detail::matcher_failure_message(
            written, matcher.describe(), std::nullopt, stringify(value), "");
    }
    assertion_outcome(held, std::move(message), then, where);
}

}  // namespace Catch::Detail

// `decomposer <= a == b` is meant to take `<=` first: the compiler's advice to add
// parentheses there is silenced.
#define RFE_CATCH2_DECOMPOSING_BEGIN \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wparentheses\"")
#define RFE_CATCH2_DECOMPOSING_END _Pragma("GCC diagnostic pop")

#define RFE_CATCH2_TEST(then, negated, written, ...)                                              \
    do {                                                                                          \
        RFE_CATCH2_DECOMPOSING_BEGIN                                                              \
        const ::Catch::Detail::Evaluated rfe_result =                                             \
            ::Catch::Detail::evaluated(::Catch::Detail::Decomposer{negated} <= __VA_ARGS__);      \
        RFE_CATCH2_DECOMPOSING_END                                                                \
        ::Catch::Detail::assertion_result(rfe_result.held != negated, written,                    \
                                          rfe_result.expansion, negated,                          \
                                          ::run_front_end::AfterFailure::then, RFE_CATCH2_PLACE); \
    } while (false)

#define RFE_CATCH2_THROW_CHECK(then, failure)                                         \
    do {                                                                              \
        ::run_front_end::check_outcome(::run_front_end::AfterFailure::then, failure); \
        ::Catch::Detail::assertion_done();                                            \
    } while (false)

#define RFE_CATCH2_THROWS_WITH(then, expression, ...)                                      \
    RFE_CATCH2_THROW_CHECK(                                                                \
        then, ::Catch::Detail::throws_with_failure([&] { static_cast<void>(expression); }, \
                                                   __VA_ARGS__, #expression))

#define RFE_CATCH2_THAT(then, value, ...)                                                    \
    do {                                                                                     \
        ::Catch::Detail::that_result(value, __VA_ARGS__, #value ", " #__VA_ARGS__,           \
                                     ::run_front_end::AfterFailure::then, RFE_CATCH2_PLACE); \
    } while (false)

#define REQUIRE(...) RFE_CATCH2_TEST(Stop, false, #__VA_ARGS__, __VA_ARGS__)
#define CHECK(...) RFE_CATCH2_TEST(GoOn, false, #__VA_ARGS__, __VA_ARGS__)
#define REQUIRE_FALSE(...) RFE_CATCH2_TEST(Stop, true, "!(" #__VA_ARGS__ ")", __VA_ARGS__)
#define CHECK_FALSE(...) RFE_CATCH2_TEST(GoOn, true, "!(" #__VA_ARGS__ ")", __VA_ARGS__)
// CHECKED_IF / CHECKED_ELSE: the assertion goes on, and the branch follows its outcome (`taken`
// is the held outcome, or its negation).
#define RFE_CATCH2_CHECKED_BRANCH(taken, ...)                                                    \
    RFE_CATCH2_DECOMPOSING_BEGIN                                                                 \
    if (const ::Catch::Detail::Evaluated rfe_checked =                                           \
            ::Catch::Detail::evaluated(::Catch::Detail::Decomposer() <= __VA_ARGS__);            \
        ::Catch::Detail::assertion_result(rfe_checked.held, #__VA_ARGS__, rfe_checked.expansion, \
                                          false, ::run_front_end::AfterFailure::GoOn,            \
                                          RFE_CATCH2_PLACE),                                     \
        taken rfe_checked.held)                                                                  \
    RFE_CATCH2_DECOMPOSING_END
#define CHECKED_IF(...) RFE_CATCH2_CHECKED_BRANCH(, __VA_ARGS__)
#define CHECKED_ELSE(...) RFE_CATCH2_CHECKED_BRANCH(!, __VA_ARGS__)

#define REQUIRE_THROWS(...) RFE_CATCH2_THROW_CHECK(Stop, RFE_CATCH2_THROWS_FAILURE(__VA_ARGS__))
#define CHECK_THROWS(...) RFE_CATCH2_THROW_CHECK(GoOn, RFE_CATCH2_THROWS_FAILURE(__VA_ARGS__))
#define RFE_CATCH2_THROWS_FAILURE(...)                                              \
    ::run_front_end::detail::throw_failure([&] { static_cast<void>(__VA_ARGS__); }, \
                                           [] { return true; },                     \
                                           "expected `" #__VA_ARGS__ "` to throw")
#define RFE_CATCH2_THROWS_AS_FAILURE(expression, Type)                                      \
    ::run_front_end::detail::throw_as_failure<Type>([&] { static_cast<void>(expression); }, \
                                                    "expected `" #expression "` to throw " #Type)
#define REQUIRE_THROWS_AS(expression, ...) \
    RFE_CATCH2_THROW_CHECK(Stop, RFE_CATCH2_THROWS_AS_FAILURE(expression, __VA_ARGS__))
#define CHECK_THROWS_AS(expression, ...) \
    RFE_CATCH2_THROW_CHECK(GoOn, RFE_CATCH2_THROWS_AS_FAILURE(expression, __VA_ARGS__))
#define REQUIRE_THROWS_WITH(expression, ...) RFE_CATCH2_THROWS_WITH(Stop, expression, __VA_ARGS__)
#define CHECK_THROWS_WITH(expression, ...) RFE_CATCH2_THROWS_WITH(GoOn, expression, __VA_ARGS__)
#define RFE_CATCH2_NOTHROW_FAILURE(...)                                               \
    ::run_front_end::detail::nothrow_failure([&] { static_cast<void>(__VA_ARGS__); }, \
                                             "expected `" #__VA_ARGS__ "` not to throw")
#define REQUIRE_NOTHROW(...) RFE_CATCH2_THROW_CHECK(Stop, RFE_CATCH2_NOTHROW_FAILURE(__VA_ARGS__))
#define CHECK_NOTHROW(...) RFE_CATCH2_THROW_CHECK(GoOn, RFE_CATCH2_NOTHROW_FAILURE(__VA_ARGS__))
#define REQUIRE_THAT(value, ...) RFE_CATCH2_THAT(Stop, value, __VA_ARGS__)
#define CHECK_THAT(value, ...) RFE_CATCH2_THAT(GoOn, value, __VA_ARGS__)
#define REQUIRE_THROWS_MATCHES(expression, Type, ...)                                  \
    static_assert(::Catch::Detail::kLeftOut<Type>,                                     \
                  "REQUIRE_THROWS_MATCHES is left out: write REQUIRE_THROWS_AS and a " \
                  "REQUIRE_THAT on the caught exception")

// Checked at compile time: a failure does not compile; a pass counts as an assertion.
#define STATIC_REQUIRE(...)                       \
    do {                                          \
        static_assert(__VA_ARGS__, #__VA_ARGS__); \
        ::Catch::Detail::assertion_done();        \
    } while (false)
#define STATIC_CHECK(...) STATIC_REQUIRE(__VA_ARGS__)
#define STATIC_REQUIRE_FALSE(...)                             \
    do {                                                      \
        static_assert(!(__VA_ARGS__), "!(" #__VA_ARGS__ ")"); \
        ::Catch::Detail::assertion_done();                    \
    } while (false)
#define STATIC_CHECK_FALSE(...) STATIC_REQUIRE_FALSE(__VA_ARGS__)
