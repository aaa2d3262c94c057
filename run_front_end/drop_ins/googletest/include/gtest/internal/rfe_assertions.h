#pragma once

// GoogleTest's checks on the run front end's failure reports. A failed EXPECT_* reports and
// lets the test go on; a failed ASSERT_* reports and returns from the function it stands in,
// as GoogleTest's does (so it stands only in functions that return void), leaving the test to
// go on in a helper's caller, where HasFatalFailure() tells. Every check takes `<< message`,
// which the report shows after its first line.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "gtest/internal/rfe_message.h"
#include "gtest/internal/rfe_printers.h"
#include "run_front_end/approximate_checks.h"
#include "run_front_end/checks.h"
#include "run_front_end/exception_checks.h"
#include "run_front_end/skip.h"
#include "run_front_end/source_location.h"

namespace testing {
namespace internal {

// What a check found: nothing, or the failure's text.
class CheckOutcome {
  public:
    CheckOutcome() = default;
    static CheckOutcome failed(std::string text) {
        CheckOutcome outcome;
        outcome.failure_ = std::move(text);
        return outcome;
    }
    static CheckOutcome from(std::optional<std::string> failure) {
        CheckOutcome outcome;
        outcome.failure_ = std::move(failure);
        return outcome;
    }
    explicit operator bool() const { return !failure_.has_value(); }
    const std::string& text() const { return *failure_; }

  private:
    std::optional<std::string> failure_;
};

enum class Severity : unsigned char { NonFatal, Fatal };

// A failed check waiting for its `<< message`: assigning the message reports the failure,
// with the message after the text's first line.
class CheckFailure {
  public:
    CheckFailure(Severity severity, std::string text, ::run_front_end::SourceLocation where)
        : severity_(severity), text_(std::move(text)), where_(std::move(where)) {}
    void operator=(const Message& message) const;

  private:
    Severity severity_;
    std::string text_;
    ::run_front_end::SourceLocation where_;
};

inline ::run_front_end::SourceLocation place_of(const ::run_front_end::SourcePlace& where) {
    return ::run_front_end::SourceLocation::from(where);
}
::run_front_end::SourceLocation place_at(const char* file, int line);

// GTEST_SKIP's end: skips the test with the message as its reason.
struct SkipEnd {
    [[noreturn]] void operator=(const Message& message) const;
};
// SUCCEED's: nothing.
struct NoEnd {
    void operator=(const Message&) const {}
};

// The number of fatal failures the calling thread's test has had so far.
int fatal_failure_count();

// "assertion failed: condition" (or "!(condition)" for EXPECT_FALSE), with the text of an
// AssertionResult on the next line.
template <typename T>
CheckOutcome truth(const T& value, bool expected, const char* written) {
    if (static_cast<bool>(value) == expected)
        return {};
    std::string text = std::string("assertion failed: ") + (expected ? "" : "!(") + written +
                       (expected ? "" : ")");
    if constexpr (std::is_same_v<T, AssertionResult>) {
        if (*value.message() != '\0')
            text += std::string("\n  ") + value.message();
    }
    return CheckOutcome::failed(std::move(text));
}

// A C string as a comparison of two of them shows it: its text and where it lies.
std::string c_string_at(const char* text);

template <typename T>
inline constexpr bool is_c_string = std::is_pointer_v<std::decay_t<T>>&&
    std::is_same_v<std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>, char>;

template <::run_front_end::Comparison Op, typename Left, typename Right>
CheckOutcome compare(const Left& left, const Right& right) {
    if constexpr (is_c_string<Left> && is_c_string<Right>) {
        // Two C strings compare as pointers, as GoogleTest's EXPECT_EQ compares them: a suite
        // that relies on it keeps its outcomes. EXPECT_STREQ compares their texts.
        const char* const left_text = left;
        const char* const right_text = right;
        if (::run_front_end::detail::holds<Op>(static_cast<const void*>(left_text),
                                               static_cast<const void*>(right_text)))
            return {};
        return CheckOutcome::failed(::run_front_end::comparison_failure_message(
            Op, c_string_at(left_text), c_string_at(right_text)));
    } else {
        if (::run_front_end::detail::holds<Op>(left, right))
            return {};
        return CheckOutcome::failed(::run_front_end::comparison_failure_message(
            Op, render_value(left), render_value(right)));
    }
}

// A comparison's report with `head` as its first line.
std::string with_head(std::string report, std::string_view head);

// Texts compared as C strings: two null pointers are equal, a null one equals no text.
CheckOutcome compare_texts(const char* left, const char* right, bool equal, bool ignoring_case);
inline CheckOutcome compare_texts(const std::string& left, const std::string& right, bool equal,
                                  bool ignoring_case) {
    return compare_texts(left.c_str(), right.c_str(), equal, ignoring_case);
}

// Equal within 4 units in the last place, as GoogleTest's FLOAT_EQ and DOUBLE_EQ.
template <typename Float>
bool almost_equal(Float left, Float right) {
    using Bits = std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>;
    if (std::isnan(left) || std::isnan(right))
        return false;
    constexpr Bits kSign = Bits{1} << (sizeof(Bits) * 8 - 1);
    // Sign and magnitude onto a biased scale, on which neighbours differ by one.
    const auto biased = [](Float value) {
        const Bits bits = std::bit_cast<Bits>(value);
        return (bits & kSign) != 0 ? static_cast<Bits>(~bits + 1) : static_cast<Bits>(kSign | bits);
    };
    const Bits l = biased(left);
    const Bits r = biased(right);
    return (l >= r ? l - r : r - l) <= 4;
}

template <typename Float>
CheckOutcome compare_floats(Float left, Float right) {
    if (almost_equal(left, right))
        return {};
    return CheckOutcome::failed(
        with_head(::run_front_end::comparison_failure_message(
                      ::run_front_end::Comparison::Equal, render_value(left), render_value(right)),
                  "assertion `left == right` (within 4 ULPs) failed"));
}

template <typename Left, typename Right, typename Bound>
CheckOutcome near(const Left& left, const Right& right, const Bound& bound) {
    const auto l = static_cast<double>(left);
    const auto r = static_cast<double>(right);
    const double difference = std::abs(l - r);
    if (l == r || difference <= static_cast<double>(bound))
        return {};
    return CheckOutcome::failed(::run_front_end::detail::approximate_failure_message(
        render_value(bound), render_value(left), render_value(right), render_value(difference)));
}

inline std::string predicate_head(const char* predicate, std::initializer_list<const char*> args) {
    std::string text = std::string("assertion failed: ") + predicate + "(";
    bool first = true;
    for (const char* arg : args) {
        text += first ? "" : ", ";
        text += arg;
        first = false;
    }
    return text + ")";
}

template <typename Predicate, typename... Values>
CheckOutcome predicate(const char* predicate_text, std::initializer_list<const char*> written,
                       const Predicate& test, const Values&... values) {
    if (test(values...))
        return {};
    std::string text = predicate_head(predicate_text, written);
    const std::string rendered[] = {render_value(values)...};
    std::size_t i = 0;
    for (const char* arg : written)
        text += std::string("\n  ") + arg + " = " + rendered[i++];
    return CheckOutcome::failed(std::move(text));
}

}  // namespace internal
}  // namespace testing

// The frame of every check: `outcome` is evaluated once; a failure is reported with the
// message streamed after the check, then `end` (return, for the fatal checks) follows.
// The switch keeps an `else` written after the check from binding to the check's own if.
#define GTEST_AMBIGUOUS_ELSE_BLOCKER_ \
    switch (0)                        \
    case 0:                           \
    default:
#define GTEST_RFE_CHECK_(outcome, severity, end)                                      \
    GTEST_AMBIGUOUS_ELSE_BLOCKER_                                                     \
    if (const ::testing::internal::CheckOutcome gtest_rfe_outcome = (outcome))        \
        ;                                                                             \
    else                                                                              \
        end ::testing::internal::CheckFailure(                                        \
            ::testing::internal::Severity::severity, gtest_rfe_outcome.text(),        \
            ::testing::internal::place_of(::run_front_end::SourcePlace::current())) = \
            ::testing::Message()
#define GTEST_RFE_EXPECT_(outcome) GTEST_RFE_CHECK_(outcome, NonFatal, )
#define GTEST_RFE_ASSERT_(outcome) GTEST_RFE_CHECK_(outcome, Fatal, return )

#define GTEST_RFE_TRUTH_(condition, expected) \
    ::testing::internal::truth((condition), expected, #condition)
#define EXPECT_TRUE(condition) GTEST_RFE_EXPECT_(GTEST_RFE_TRUTH_(condition, true))
#define EXPECT_FALSE(condition) GTEST_RFE_EXPECT_(GTEST_RFE_TRUTH_(condition, false))
#define ASSERT_TRUE(condition) GTEST_RFE_ASSERT_(GTEST_RFE_TRUTH_(condition, true))
#define ASSERT_FALSE(condition) GTEST_RFE_ASSERT_(GTEST_RFE_TRUTH_(condition, false))

#define GTEST_RFE_COMPARE_(op, left, right) \
    ::testing::internal::compare<::run_front_end::Comparison::op>(left, right)
#define EXPECT_EQ(left, right) GTEST_RFE_EXPECT_(GTEST_RFE_COMPARE_(Equal, left, right))
#define EXPECT_NE(left, right) GTEST_RFE_EXPECT_(GTEST_RFE_COMPARE_(NotEqual, left, right))
#define EXPECT_LT(left, right) GTEST_RFE_EXPECT_(GTEST_RFE_COMPARE_(Less, left, right))
#define EXPECT_LE(left, right) GTEST_RFE_EXPECT_(GTEST_RFE_COMPARE_(LessEqual, left, right))
#define EXPECT_GT(left, right) GTEST_RFE_EXPECT_(GTEST_RFE_COMPARE_(Greater, left, right))
#define EXPECT_GE(left, right) GTEST_RFE_EXPECT_(GTEST_RFE_COMPARE_(GreaterEqual, left, right))
#define ASSERT_EQ(left, right) GTEST_RFE_ASSERT_(GTEST_RFE_COMPARE_(Equal, left, right))
#define ASSERT_NE(left, right) GTEST_RFE_ASSERT_(GTEST_RFE_COMPARE_(NotEqual, left, right))
#define ASSERT_LT(left, right) GTEST_RFE_ASSERT_(GTEST_RFE_COMPARE_(Less, left, right))
#define ASSERT_LE(left, right) GTEST_RFE_ASSERT_(GTEST_RFE_COMPARE_(LessEqual, left, right))
#define ASSERT_GT(left, right) GTEST_RFE_ASSERT_(GTEST_RFE_COMPARE_(Greater, left, right))
#define ASSERT_GE(left, right) GTEST_RFE_ASSERT_(GTEST_RFE_COMPARE_(GreaterEqual, left, right))

#define GTEST_RFE_TEXTS_(left, right, equal, ignoring_case) \
    ::testing::internal::compare_texts(left, right, equal, ignoring_case)
#define EXPECT_STREQ(left, right) GTEST_RFE_EXPECT_(GTEST_RFE_TEXTS_(left, right, true, false))
#define EXPECT_STRNE(left, right) GTEST_RFE_EXPECT_(GTEST_RFE_TEXTS_(left, right, false, false))
#define EXPECT_STRCASEEQ(left, right) GTEST_RFE_EXPECT_(GTEST_RFE_TEXTS_(left, right, true, true))
#define EXPECT_STRCASENE(left, right) GTEST_RFE_EXPECT_(GTEST_RFE_TEXTS_(left, right, false, true))
#define ASSERT_STREQ(left, right) GTEST_RFE_ASSERT_(GTEST_RFE_TEXTS_(left, right, true, false))
#define ASSERT_STRNE(left, right) GTEST_RFE_ASSERT_(GTEST_RFE_TEXTS_(left, right, false, false))
#define ASSERT_STRCASEEQ(left, right) GTEST_RFE_ASSERT_(GTEST_RFE_TEXTS_(left, right, true, true))
#define ASSERT_STRCASENE(left, right) GTEST_RFE_ASSERT_(GTEST_RFE_TEXTS_(left, right, false, true))

#define GTEST_RFE_FLOATS_(Float, left, right) \
    ::testing::internal::compare_floats<Float>(left, right)
#define EXPECT_FLOAT_EQ(left, right) GTEST_RFE_EXPECT_(GTEST_RFE_FLOATS_(float, left, right))
#define EXPECT_DOUBLE_EQ(left, right) GTEST_RFE_EXPECT_(GTEST_RFE_FLOATS_(double, left, right))
#define ASSERT_FLOAT_EQ(left, right) GTEST_RFE_ASSERT_(GTEST_RFE_FLOATS_(float, left, right))
#define ASSERT_DOUBLE_EQ(left, right) GTEST_RFE_ASSERT_(GTEST_RFE_FLOATS_(double, left, right))
#define EXPECT_NEAR(left, right, bound) \
    GTEST_RFE_EXPECT_(::testing::internal::near(left, right, bound))
#define ASSERT_NEAR(left, right, bound) \
    GTEST_RFE_ASSERT_(::testing::internal::near(left, right, bound))

// The statement runs in a lambda, so that a block or a throw-expression stands as written.
#define GTEST_RFE_THROW_(statement, Type)                                                    \
    ::testing::internal::CheckOutcome::from(::run_front_end::detail::throw_as_failure<Type>( \
        [&] { statement; }, "expected `" #statement "` to throw " #Type))
#define GTEST_RFE_ANY_THROW_(statement)                                             \
    ::testing::internal::CheckOutcome::from(::run_front_end::detail::throw_failure( \
        [&] { statement; }, [] { return true; }, "expected `" #statement "` to throw"))
#define GTEST_RFE_NO_THROW_(statement)                                                \
    ::testing::internal::CheckOutcome::from(::run_front_end::detail::nothrow_failure( \
        [&] { statement; }, "expected `" #statement "` not to throw"))
#define EXPECT_THROW(statement, Type) GTEST_RFE_EXPECT_(GTEST_RFE_THROW_(statement, Type))
#define EXPECT_ANY_THROW(statement) GTEST_RFE_EXPECT_(GTEST_RFE_ANY_THROW_(statement))
#define EXPECT_NO_THROW(statement) GTEST_RFE_EXPECT_(GTEST_RFE_NO_THROW_(statement))
#define ASSERT_THROW(statement, Type) GTEST_RFE_ASSERT_(GTEST_RFE_THROW_(statement, Type))
#define ASSERT_ANY_THROW(statement) GTEST_RFE_ASSERT_(GTEST_RFE_ANY_THROW_(statement))
#define ASSERT_NO_THROW(statement) GTEST_RFE_ASSERT_(GTEST_RFE_NO_THROW_(statement))

#define GTEST_RFE_PRED1_(pred, v1) ::testing::internal::predicate(#pred, {#v1}, pred, v1)
#define GTEST_RFE_PRED2_(pred, v1, v2) \
    ::testing::internal::predicate(#pred, {#v1, #v2}, pred, v1, v2)
#define GTEST_RFE_PRED3_(pred, v1, v2, v3) \
    ::testing::internal::predicate(#pred, {#v1, #v2, #v3}, pred, v1, v2, v3)
#define EXPECT_PRED1(pred, v1) GTEST_RFE_EXPECT_(GTEST_RFE_PRED1_(pred, v1))
#define EXPECT_PRED2(pred, v1, v2) GTEST_RFE_EXPECT_(GTEST_RFE_PRED2_(pred, v1, v2))
#define EXPECT_PRED3(pred, v1, v2, v3) GTEST_RFE_EXPECT_(GTEST_RFE_PRED3_(pred, v1, v2, v3))
#define ASSERT_PRED1(pred, v1) GTEST_RFE_ASSERT_(GTEST_RFE_PRED1_(pred, v1))
#define ASSERT_PRED2(pred, v1, v2) GTEST_RFE_ASSERT_(GTEST_RFE_PRED2_(pred, v1, v2))
#define ASSERT_PRED3(pred, v1, v2, v3) GTEST_RFE_ASSERT_(GTEST_RFE_PRED3_(pred, v1, v2, v3))

// A statement without a fatal failure of its own: the count of fatal failures is the same
// after it.
#define GTEST_RFE_NO_FATAL_(statement)                                                          \
    [&] {                                                                                       \
        const int gtest_rfe_before = ::testing::internal::fatal_failure_count();                \
        { statement; }                                                                          \
        return ::testing::internal::fatal_failure_count() == gtest_rfe_before                   \
                   ? ::testing::internal::CheckOutcome()                                        \
                   : ::testing::internal::CheckOutcome::failed(                                 \
                         "expected `" #statement "` to have no fatal failure, but it had one"); \
    }()
#define EXPECT_NO_FATAL_FAILURE(statement) GTEST_RFE_EXPECT_(GTEST_RFE_NO_FATAL_(statement))
#define ASSERT_NO_FATAL_FAILURE(statement) GTEST_RFE_ASSERT_(GTEST_RFE_NO_FATAL_(statement))

#define GTEST_RFE_EXPLICIT_(severity, place)                                                       \
    ::testing::internal::CheckFailure(::testing::internal::Severity::severity, "explicit failure", \
                                      place) = ::testing::Message()
#define FAIL()                  \
    return GTEST_RFE_EXPLICIT_( \
        Fatal, ::testing::internal::place_of(::run_front_end::SourcePlace::current()))
#define GTEST_FAIL() FAIL()
#define ADD_FAILURE()             \
    GTEST_RFE_EXPLICIT_(NonFatal, \
                        ::testing::internal::place_of(::run_front_end::SourcePlace::current()))
#define ADD_FAILURE_AT(file, line) \
    GTEST_RFE_EXPLICIT_(NonFatal, ::testing::internal::place_at(file, line))
#define SUCCEED() ::testing::internal::NoEnd() = ::testing::Message()
#define GTEST_SUCCEED() SUCCEED()
#define GTEST_SKIP() return ::testing::internal::SkipEnd() = ::testing::Message()

// Context for every failure reported while it is in scope, as the run front end's INFO.
#ifndef GTEST_RFE_JOIN_
#define GTEST_RFE_JOIN2_(a, b) a##b
#define GTEST_RFE_JOIN_(a, b) GTEST_RFE_JOIN2_(a, b)
#endif
#define SCOPED_TRACE(message)                          \
    const ::run_front_end::ScopedInfo GTEST_RFE_JOIN_( \
        gtest_rfe_trace_, __LINE__)((::testing::Message() << (message)).GetString())
