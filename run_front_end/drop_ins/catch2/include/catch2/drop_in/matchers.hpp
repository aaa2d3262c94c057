/*
 * Builds matcher objects, combines them and tests values against them. Factory functions such as
 * Equals or WithinAbs return a small object holding a kind and its settings; match() tests a value
 * and describe() words the expectation. Deriving from MatcherTag is what makes a type eligible for
 * &&, || and !, which store their operands by value and so form a tree that match() and describe()
 * walk from the top. Equals, Contains and others share a name between texts and vectors, and the
 * argument's type picks the overload.
 */
#pragma once

// The matchers of REQUIRE_THAT / CHECK_THAT, in Catch::Matchers: a matcher has
// `match(value)` and `describe()`, and combines with &&, || and !. A suite's own matchers
// derive from Catch::Matchers::MatcherBase<T>.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "catch2/drop_in/approx.hpp"
#include "catch2/drop_in/prelude.hpp"
#include "catch2/drop_in/string_maker.hpp"

namespace Catch {

// The struct only gives the plain enum a scope, so that callers write CaseSensitive::No while the
// parameter type is CaseSensitive::Choice.
struct CaseSensitive {
    enum Choice { Yes, No };
};

namespace Matchers {

// What marks a matcher, for the combining operators.
struct MatcherTag {};

// Strips references and const first, so named and const matchers qualify as well as temporaries.
// The inheritance has to be public. This limit keeps the operators below away from types that are
// no matchers.
template <typename T>
concept matcher = std::derived_from<std::remove_cvref_t<T>, MatcherTag>;

// Base for a suite's matchers, which override match() and describe(); toString() follows
// describe() by itself. Combine such a matcher under its concrete type: through a MatcherBase<T>&
// the operators would have to store an abstract class, which does not compile.
template <typename T>
class MatcherBase : public MatcherTag {
  public:
    virtual ~MatcherBase() = default;
    virtual bool match(const T& value) const = 0;
    virtual std::string describe() const = 0;
    std::string toString() const { return describe(); }
};

// Holds both sides by value, so matchers made as temporaries live on in the combination. match()
// is a template because the two sides may take different parameter types, and the right side is
// not asked once the left one fails.
template <typename Left, typename Right>
class AllOfMatcher : public MatcherTag {
  public:
    AllOfMatcher(Left left, Right right) : left_(std::move(left)), right_(std::move(right)) {}
    template <typename Value>
    bool match(const Value& value) const {
        return left_.match(value) && right_.match(value);
    }
    std::string describe() const {
        // The parentheses keep nesting readable: a && (b || c) is described as "( a and ( b or c )
        // )".
        return "( " + left_.describe() + " and " + right_.describe() + " )";
    }

  private:
    Left left_;
    Right right_;
};

template <typename Left, typename Right>
class AnyOfMatcher : public MatcherTag {
  public:
    AnyOfMatcher(Left left, Right right) : left_(std::move(left)), right_(std::move(right)) {}
    template <typename Value>
    bool match(const Value& value) const {
        // The right side is asked only when the left one does not match.
        return left_.match(value) || right_.match(value);
    }
    std::string describe() const {
        return "( " + left_.describe() + " or " + right_.describe() + " )";
    }

  private:
    Left left_;
    Right right_;
};

template <typename Inner>
class NotMatcher : public MatcherTag {
  public:
    explicit NotMatcher(Inner inner) : inner_(std::move(inner)) {}
    template <typename Value>
    bool match(const Value& value) const {
        return !inner_.match(value);
    }
    std::string describe() const { return "not " + inner_.describe(); }

  private:
    Inner inner_;
};

// Builds a matcher and tests nothing yet. Being an overloaded operator it evaluates both operands;
// the short cut happens later, in match().
template <matcher Left, matcher Right>
AllOfMatcher<std::remove_cvref_t<Left>, std::remove_cvref_t<Right>> operator&&(Left&& left,
                                                                               Right&& right) {
    return {std::forward<Left>(left), std::forward<Right>(right)};
}
template <matcher Left, matcher Right>
AnyOfMatcher<std::remove_cvref_t<Left>, std::remove_cvref_t<Right>> operator||(Left&& left,
                                                                               Right&& right) {
    return {std::forward<Left>(left), std::forward<Right>(right)};
}
template <matcher Inner>
NotMatcher<std::remove_cvref_t<Inner>> operator!(Inner&& inner) {
    return NotMatcher<std::remove_cvref_t<Inner>>(std::forward<Inner>(inner));
}

// Texts.
class StringMatcher : public MatcherTag {
  public:
    enum class Kind { Equals, Contains, StartsWith, EndsWith, Matches };
    // Not explicit, so that the factories below can return a braced list.
    StringMatcher(Kind kind, std::string text, CaseSensitive::Choice sensitivity)
        : kind_(kind), text_(std::move(text)), sensitivity_(sensitivity) {}
    bool match(const std::string& value) const;
    std::string describe() const;

  private:
    Kind kind_;
    std::string text_;
    CaseSensitive::Choice sensitivity_;
};

inline StringMatcher Equals(const std::string& text,
                            CaseSensitive::Choice sensitivity = CaseSensitive::Yes) {
    return {StringMatcher::Kind::Equals, text, sensitivity};
}
inline StringMatcher ContainsSubstring(const std::string& text,
                                       CaseSensitive::Choice sensitivity = CaseSensitive::Yes) {
    return {StringMatcher::Kind::Contains, text, sensitivity};
}
// Same kind as ContainsSubstring. The Contains for vectors further down is a template that a text
// cannot fit, so the two do not collide.
inline StringMatcher Contains(const std::string& text,
                              CaseSensitive::Choice sensitivity = CaseSensitive::Yes) {
    return {StringMatcher::Kind::Contains, text, sensitivity};
}
inline StringMatcher StartsWith(const std::string& text,
                                CaseSensitive::Choice sensitivity = CaseSensitive::Yes) {
    return {StringMatcher::Kind::StartsWith, text, sensitivity};
}
inline StringMatcher EndsWith(const std::string& text,
                              CaseSensitive::Choice sensitivity = CaseSensitive::Yes) {
    return {StringMatcher::Kind::EndsWith, text, sensitivity};
}
inline StringMatcher Matches(const std::string& pattern,
                             CaseSensitive::Choice sensitivity = CaseSensitive::Yes) {
    return {StringMatcher::Kind::Matches, pattern, sensitivity};
}

// Floating point numbers.
class FloatingMatcher : public MatcherTag {
  public:
    enum class Kind { Absolute, Relative, Ulps };
    // Each kind reads its own setting: tolerance is the margin of Absolute and the epsilon of
    // Relative, ulps belongs to Ulps, and the factories pass 0 for what does not apply. as_float
    // records that the target was given as a float, which its widening to double would otherwise
    // hide.
    FloatingMatcher(Kind kind, double target, double tolerance, std::uint64_t ulps, bool as_float)
        : kind_(kind), target_(target), tolerance_(tolerance), ulps_(ulps), as_float_(as_float) {}
    bool match(double value) const;
    std::string describe() const;

  private:
    Kind kind_;
    double target_;
    double tolerance_;
    std::uint64_t ulps_;
    bool as_float_;
};

inline FloatingMatcher WithinAbs(double target, double margin) {
    return {FloatingMatcher::Kind::Absolute, target, margin, 0, false};
}
inline FloatingMatcher WithinRel(double target,
                                 double epsilon = std::numeric_limits<double>::epsilon() * 100) {
    return {FloatingMatcher::Kind::Relative, target, epsilon, 0, false};
}
// The default is a hundred times the epsilon of float, about 1.2e-5, against about 2.2e-14 for
// double. Give target and epsilon the same type: a float with a double fits both overloads equally
// well and does not compile.
inline FloatingMatcher WithinRel(float target,
                                 float epsilon = std::numeric_limits<float>::epsilon() * 100) {
    return {FloatingMatcher::Kind::Relative, target, epsilon, 0, true};
}
inline FloatingMatcher WithinULP(double target, std::uint64_t ulps) {
    return {FloatingMatcher::Kind::Ulps, target, 0, ulps, false};
}
inline FloatingMatcher WithinULP(float target, std::uint64_t ulps) {
    return {FloatingMatcher::Kind::Ulps, target, 0, ulps, true};
}

// Vectors.
template <typename T>
class VectorMatcher : public MatcherTag {
  public:
    enum class Kind { Contains, Equals, UnorderedEquals, Approx };
    VectorMatcher(Kind kind, std::vector<T> expected)
        : kind_(kind), expected_(std::move(expected)) {}

    // Accepts a vector with its own allocator, but the element type must be exactly T: a matcher
    // made from a vector<int> does not take a vector<long>.
    template <typename Allocator>
    bool match(const std::vector<T, Allocator>& value) const {
        switch (kind_) {
            case Kind::Contains:
                // Looks up each wanted element on its own, so repeats are not counted: expected
                // {1, 1} is found in {1, 2}. An empty expected list matches any vector.
                return std::all_of(expected_.begin(), expected_.end(), [&](const T& wanted) {
                    return std::find(value.begin(), value.end(), wanted) != value.end();
                });
            case Kind::Equals:
                // With both end iterators given, vectors of different lengths compare unequal
                // instead of being read past the end.
                return std::equal(value.begin(), value.end(), expected_.begin(), expected_.end());
            case Kind::UnorderedEquals:
                // The sizes are compared first because this form of is_permutation takes no end
                // for the expected list. Repeats count here: {1, 1, 2} does not match {1, 2, 2}.
                return value.size() == expected_.size() &&
                       std::is_permutation(value.begin(), value.end(), expected_.begin());
            case Kind::Approx:
                // Lengths must agree, then each element is compared with approx_ applied to the
                // expected one at the same position. Only this kind uses epsilon, margin and
                // scale.
                return std::equal(
                    value.begin(), value.end(), expected_.begin(), expected_.end(),
                    [&](const T& left, const T& right) { return left == approx_(right); });
        }
        // Reached only if kind_ holds none of the listed values.
        return false;
    }
    std::string describe() const {
        const std::string listed = Detail::stringify(expected_);
        switch (kind_) {
            case Kind::Contains:
                return "contains " + listed;
            case Kind::Equals:
                return "equals " + listed;
            case Kind::UnorderedEquals:
                return "equals " + listed + " in any order";
            case Kind::Approx:
                return "is approx " + listed;
        }
        return {};
    }

    // Changes this matcher and returns it for chaining. On a temporary the reference lasts only to
    // the end of the full expression, so keep a copy rather than a reference.
    template <typename Number>
    VectorMatcher& epsilon(const Number& value) {
        approx_.epsilon(value);
        return *this;
    }
    template <typename Number>
    VectorMatcher& margin(const Number& value) {
        approx_.margin(value);
        return *this;
    }
    template <typename Number>
    VectorMatcher& scale(const Number& value) {
        approx_.scale(value);
        return *this;
    }

  private:
    Kind kind_;
    std::vector<T> expected_;
    // Written with its namespace because the function Approx of Catch::Matchers would otherwise be
    // found first.
    Catch::Approx approx_ = Catch::Approx::custom();
};

template <typename T>
class ElementMatcher : public MatcherTag {
  public:
    explicit ElementMatcher(T wanted) : wanted_(std::move(wanted)) {}
    template <typename Allocator>
    bool match(const std::vector<T, Allocator>& value) const {
        return std::find(value.begin(), value.end(), wanted_) != value.end();
    }
    std::string describe() const { return "contains element " + Detail::stringify(wanted_); }

  private:
    T wanted_;
};

// Asks for all elements of another vector; for a single element there is VectorContains. The
// elements are copied, so the matcher does not depend on the caller's vector.
template <typename T, typename Allocator>
VectorMatcher<T> Contains(const std::vector<T, Allocator>& expected) {
    return {VectorMatcher<T>::Kind::Contains, std::vector<T>(expected.begin(), expected.end())};
}
template <typename T, typename Allocator>
VectorMatcher<T> Equals(const std::vector<T, Allocator>& expected) {
    return {VectorMatcher<T>::Kind::Equals, std::vector<T>(expected.begin(), expected.end())};
}
template <typename T, typename Allocator>
VectorMatcher<T> UnorderedEquals(const std::vector<T, Allocator>& expected) {
    return {VectorMatcher<T>::Kind::UnorderedEquals,
            std::vector<T>(expected.begin(), expected.end())};
}
template <typename T, typename Allocator>
VectorMatcher<T> Approx(const std::vector<T, Allocator>& expected) {
    return {VectorMatcher<T>::Kind::Approx, std::vector<T>(expected.begin(), expected.end())};
}
// The type of the argument decides which vectors fit: VectorContains(1) tests a vector<int>, not a
// vector<long>.
template <typename T>
ElementMatcher<T> VectorContains(const T& wanted) {
    return ElementMatcher<T>(wanted);
}

}  // namespace Matchers
}  // namespace Catch
