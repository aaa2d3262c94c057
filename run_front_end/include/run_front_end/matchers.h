#pragma once

// Checks of a value against a matcher: a description of what the value should be, and the
// test of it. A failed CHECK_THAT writes the failure report and stops the test; a failed
// EXPECT_THAT writes the same report and lets the test go on.
//
//   CHECK_THAT(value, matcher[, message])   "assertion failed: {value} {description}[: {message}]
//                                              value: {value}"
//   EXPECT_THAT(value, matcher[, message])  the same report, going on
//
// The first {value} is the value as written, the second its rendering by render_debug. A
// matcher may add lines that say where the value went wrong (the size, the first element
// that does not match, ...). The prefixed forms are RFE_CHECK_THAT and RFE_EXPECT_THAT.
//
// The matchers, in namespace run_front_end, and their descriptions:
//
//   contains(x)              contains "world"     a text holding the text or the character x,
//                                                 or a range with an element equal to x
//   contains(matcher)        contains an element that {matcher}
//   starts_with(text)        starts with "ab"     a text
//   ends_with(text)          ends with "yz"       a text
//   matches(pattern)         matches "[a-z]+"     a text, the whole of it, by an ECMAScript
//                                                 regular expression
//   is_empty()               is empty             a text or a range
//   has_size(n)              has size 3           a text (in bytes) or a range
//   each(matcher)            each element {matcher}
//   unordered_equals(range)  equals [1, 2, 3] in any order
//                                                 the same elements, each as many times
//   near(target, margin)     is near 1.0 ± 0.01   a number within the margin of the target
//   all_of(m1, m2, ...)      (m1) and (m2)
//   any_of(m1, m2, ...)      (m1) or (m2)
//   not_(m)                  not (m)
//   matcher(description, predicate)
//                            {description}        a value for which predicate(value) is true
//
// Texts are std::string, std::string_view, character pointers and arrays; a character pointer
// is the text it points to, as in the comparison checks, and a null one is no text: no text
// matcher takes it. Elements compare as the comparison checks compare (integers by value,
// character pointers as texts). Write a description as the words that follow the value:
// matcher("is even", [](int n) { return n % 2 == 0; }). A pattern that is no valid regular
// expression fails the check with the reason, wherever the matcher stands (under not_
// too). <windows.h> defines `near` as nothing: a file that includes it calls
// run_front_end::near after `#undef near`.
//
// Anything but a matcher after the value, or a message that is no text, does not compile,
// with one message saying what to write.

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "run_front_end/approximate_checks.h"
#include "run_front_end/checks.h"
#include "run_front_end/failure_stop.h"
#include "run_front_end/render_debug.h"
#include "run_front_end/source_location.h"

#pragma push_macro("near")
#undef near

namespace run_front_end {

namespace detail {

// The base of every matcher. A matcher has
//   std::string description() const
//   template <typename Value> bool match(const Value&, MatchNotes&) const
//   std::optional<std::string> fault() const: why it cannot judge any value (a bad pattern)
struct MatcherMark {
    std::optional<std::string> fault() const { return std::nullopt; }
};

template <typename T>
concept is_matcher = std::derived_from<std::remove_cvref_t<T>, MatcherMark>;

// What a match leaves for the report besides the value line.
struct MatchNotes {
    std::string lines;  // each line preceded by "\n"
    // The matcher could not judge the value: the check fails whatever the matchers around it
    // make of the answer.
    bool faulty = false;

    void add(std::string_view label, std::string_view text);
    void take_fault_from(const MatchNotes& inner);
};

// The text a text value holds, nothing for a null character pointer.
template <typename T>
std::optional<std::string_view> text_of(const T& value) {
    if constexpr (text_pointer<T>) {
        if (value == nullptr)
            return std::nullopt;
    }
    return as_text(value);
}

// A text given to a matcher, kept by the matcher.
template <typename T>
std::optional<std::string> owned_text(const T& text) {
    const std::optional<std::string_view> held = text_of(text);
    return held ? std::optional<std::string>(*held) : std::nullopt;
}

// A text in quotes as render_debug shows it, or nullptr.
std::string quoted_or_null(const std::optional<std::string>& text);

// A text that contains(text) looks for.
struct LookedForText {
    std::optional<std::string> text;  // nothing for a null character pointer
};

template <typename Range>
bool range_is_empty(const Range& range) {
    using std::begin;
    using std::end;
    return !(begin(range) != end(range));
}

template <typename Range>
std::size_t size_of(const Range& range) {
    if constexpr (requires { range.size(); }) {
        return static_cast<std::size_t>(range.size());
    } else {
        using std::begin;
        using std::end;
        std::size_t count = 0;
        for (auto it = begin(range); it != end(range); ++it)
            ++count;
        return count;
    }
}

// Whether `matcher` takes `value`, its notes in `notes` when it does not. A fault of the matcher
// is a failure with the fault as its note.
template <typename Matcher, typename Value>
bool value_matches(const Matcher& matcher, const Value& value, MatchNotes& notes) {
    if (const std::optional<std::string> fault = matcher.fault()) {
        notes.faulty = true;
        notes.add(" error", *fault);
        return false;
    }
    const bool matched = matcher.match(value, notes);
    return matched && !notes.faulty;
}

// The first fault among matchers.
template <typename... Matchers>
std::optional<std::string> first_fault(const Matchers&... matchers) {
    std::optional<std::string> fault;
    static_cast<void>(((fault = matchers.fault()).has_value() || ...));
    return fault;
}

class TextEnds : public MatcherMark {
  public:
    enum class End : unsigned char { Start, Finish };
    TextEnds(End end, std::optional<std::string> text) : end_(end), text_(std::move(text)) {}

    std::string description() const {
        return std::string(end_ == End::Start ? "starts with " : "ends with ") +
               quoted_or_null(text_);
    }

    template <typename Value>
    bool match(const Value& value, MatchNotes&) const {
        if constexpr (!text<Value>) {
            static_assert(kDependentFalse<Value>,
                          "starts_with and ends_with take a text as the value (std::string, "
                          "std::string_view, const char*)");
            return false;
        } else {
            const std::optional<std::string_view> held = text_of(value);
            if (!held || !text_)
                return false;
            return end_ == End::Start ? held->starts_with(*text_) : held->ends_with(*text_);
        }
    }

  private:
    End end_;
    std::optional<std::string> text_;
};

template <typename Needle>
class Contains : public MatcherMark {
  public:
    explicit Contains(Needle needle) : needle_(std::move(needle)) {}

    std::string description() const {
        if constexpr (is_matcher<Needle>)
            return "contains an element that " + needle_.description();
        else if constexpr (std::same_as<Needle, LookedForText>)
            return "contains " + quoted_or_null(needle_.text);
        else
            return "contains " + render_debug(needle_);
    }

    std::optional<std::string> fault() const {
        if constexpr (is_matcher<Needle>)
            return needle_.fault();
        else
            return std::nullopt;
    }

    template <typename Value>
    bool match(const Value& value, MatchNotes& notes) const {
        if constexpr (is_matcher<Needle>) {
            if constexpr (!list<Value>) {
                static_assert(kDependentFalse<Value>,
                              "contains(matcher) takes a range as the value");
                return false;
            } else {
                for (const auto& element : value) {
                    MatchNotes inner;
                    const bool matched = needle_.match(element, inner);
                    if (inner.faulty) {
                        notes.take_fault_from(inner);
                        return false;
                    }
                    if (matched)
                        return true;
                }
                return false;
            }
        } else if constexpr (text<Value>) {
            const std::optional<std::string_view> held = text_of(value);
            if constexpr (std::same_as<Needle, LookedForText>) {
                return held && needle_.text && held->find(*needle_.text) != std::string_view::npos;
            } else if constexpr (std::same_as<Needle, char>) {
                return held && held->find(needle_) != std::string_view::npos;
            } else {
                static_assert(kDependentFalse<Value>,
                              "contains on a text takes a text or a char to look for");
                return false;
            }
        } else if constexpr (list<Value>) {
            for (const auto& element : value) {
                if (element_equals(element))
                    return true;
            }
            return false;
        } else {
            static_assert(kDependentFalse<Value>,
                          "contains takes a text or a range as the value; for another value, "
                          "make a matcher with run_front_end::matcher(description, predicate)");
            return false;
        }
    }

  private:
    template <typename Element>
    bool element_equals(const Element& element) const {
        if constexpr (std::same_as<Needle, LookedForText>) {
            // A null text looked for among elements: it equals only null ones.
            if (!needle_.text) {
                if constexpr (text_pointer<Element>)
                    return element == nullptr;
                else
                    return false;
            }
            return holds<Comparison::Equal>(element, *needle_.text);
        } else {
            return holds<Comparison::Equal>(element, needle_);
        }
    }

    Needle needle_;
};

// A compiled regular expression (matchers.cpp).
struct CompiledPattern;

// Whether the pattern matches the whole text; `error` says why it could not tell.
bool pattern_matches_whole(const CompiledPattern& pattern, std::string_view text,
                           std::string& error);

class PatternMatch : public MatcherMark {
  public:
    PatternMatch(std::optional<std::string> pattern,
                 std::shared_ptr<const CompiledPattern> compiled, std::string error)
        : pattern_(std::move(pattern)), compiled_(std::move(compiled)), error_(std::move(error)) {}

    std::string description() const { return "matches " + quoted_or_null(pattern_); }

    std::optional<std::string> fault() const {
        if (compiled_ == nullptr)
            return error_;
        return std::nullopt;
    }

    template <typename Value>
    bool match(const Value& value, MatchNotes& notes) const {
        if constexpr (!text<Value>) {
            static_assert(kDependentFalse<Value>,
                          "matches takes a text as the value (std::string, std::string_view, "
                          "const char*)");
            return false;
        } else {
            const std::optional<std::string_view> held = text_of(value);
            if (!held || compiled_ == nullptr)
                return false;
            std::string error;
            const bool matched = pattern_matches_whole(*compiled_, *held, error);
            if (!error.empty()) {
                notes.faulty = true;
                notes.add(" error", error);
            }
            return matched;
        }
    }

  private:
    std::optional<std::string> pattern_;
    std::shared_ptr<const CompiledPattern> compiled_;  // null for a bad pattern
    std::string error_;
};

PatternMatch pattern_match(std::optional<std::string> pattern);

class IsEmpty : public MatcherMark {
  public:
    std::string description() const { return "is empty"; }

    template <typename Value>
    bool match(const Value& value, MatchNotes&) const {
        if constexpr (text<Value>) {
            const std::optional<std::string_view> held = text_of(value);
            return held && held->empty();
        } else if constexpr (list<Value>) {
            return range_is_empty(value);
        } else if constexpr (requires { static_cast<bool>(value.empty()); }) {
            return static_cast<bool>(value.empty());
        } else {
            static_assert(kDependentFalse<Value>, "is_empty takes a text or a range as the value");
            return false;
        }
    }
};

template <typename Count>
class HasSize : public MatcherMark {
  public:
    explicit HasSize(Count count) : count_(count) {}

    std::string description() const { return "has size " + render_debug(count_); }

    template <typename Value>
    bool match(const Value& value, MatchNotes& notes) const {
        std::size_t size = 0;
        if constexpr (text<Value>) {
            const std::optional<std::string_view> held = text_of(value);
            if (!held)
                return false;
            size = held->size();
        } else if constexpr (list<Value>) {
            size = size_of(value);
        } else {
            static_assert(kDependentFalse<Value>, "has_size takes a text or a range as the value");
        }
        if (std::cmp_equal(size, count_))
            return true;
        notes.add("  size", render_debug(size));
        return false;
    }

  private:
    Count count_;
};

template <typename Inner>
class Each : public MatcherMark {
  public:
    explicit Each(Inner inner) : inner_(std::move(inner)) {}

    std::string description() const { return "each element " + inner_.description(); }
    std::optional<std::string> fault() const { return inner_.fault(); }

    template <typename Value>
    bool match(const Value& value, MatchNotes& notes) const {
        if constexpr (!list<Value>) {
            static_assert(kDependentFalse<Value>, "each takes a range as the value");
            return false;
        } else {
            std::size_t index = 0;
            for (const auto& element : value) {
                MatchNotes inner;
                const bool matched = inner_.match(element, inner);
                if (!matched || inner.faulty) {
                    std::string shown;
                    if constexpr (renderable<std::remove_cvref_t<decltype(element)>>)
                        shown = render_debug(element);
                    notes.add(" element [" + render_debug(index) + "]", shown);
                    notes.lines += inner.lines;
                    notes.faulty = notes.faulty || inner.faulty;
                    return false;
                }
                ++index;
            }
            return true;
        }
    }

  private:
    Inner inner_;
};

// A range's elements as a matcher keeps them: a character array as a std::string.
template <typename Element>
using kept_element_t = std::conditional_t<text_array<Element>, std::string, Element>;

template <typename Element>
class UnorderedEquals : public MatcherMark {
  public:
    explicit UnorderedEquals(std::vector<Element> expected) : expected_(std::move(expected)) {}

    std::string description() const {
        return "equals " + render_debug(expected_) + " in any order";
    }

    template <typename Value>
    bool match(const Value& value, MatchNotes& notes) const {
        if constexpr (!list<Value>) {
            static_assert(kDependentFalse<Value>, "unordered_equals takes a range as the value");
            return false;
        } else {
            // Equality is an equivalence, so taking the first free equal element never
            // spoils a pairing that another choice would have made.
            std::vector<bool> paired(expected_.size(), false);
            std::vector<std::string> extra;
            for (const auto& element : value) {
                bool found = false;
                for (std::size_t i = 0; i < expected_.size() && !found; ++i) {
                    if (!paired[i] && holds<Comparison::Equal>(element, expected_[i])) {
                        paired[i] = true;
                        found = true;
                    }
                }
                if (!found)
                    extra.push_back(render_debug(element));
            }
            std::vector<std::string> missing;
            for (std::size_t i = 0; i < expected_.size(); ++i) {
                if (!paired[i])
                    missing.push_back(render_debug(expected_[i]));
            }
            if (missing.empty() && extra.empty())
                return true;
            if (!missing.empty())
                notes.add(" missing", listed(missing));
            if (!extra.empty())
                notes.add("   extra", listed(extra));
            return false;
        }
    }

  private:
    static std::string listed(const std::vector<std::string>& rendered);

    std::vector<Element> expected_;
};

template <typename Element>
std::string UnorderedEquals<Element>::listed(const std::vector<std::string>& rendered) {
    std::string text = "[";
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += rendered[i];
    }
    return text + "]";
}

std::string near_description(const std::string& target, const std::string& margin);

template <typename Target, typename Margin>
class Near : public MatcherMark {
  public:
    Near(Target target, Margin margin) : target_(target), margin_(margin) {}

    std::string description() const {
        return near_description(render_debug(target_), render_debug(margin_));
    }

    template <typename Value>
    bool match(const Value& value, MatchNotes&) const {
        if constexpr (!number<Value>) {
            static_assert(kDependentFalse<Value>, "near takes a number as the value");
            return false;
        } else {
            using Common = approximate_value_t<Value, Target>;
            return within(static_cast<Common>(value), static_cast<Common>(target_),
                          static_cast<Common>(margin_));
        }
    }

  private:
    Target target_;
    Margin margin_;
};

// "(a) {joint} (b) {joint} (c)".
std::string joined_descriptions(const std::vector<std::string>& descriptions,
                                std::string_view joint);

template <typename... Matchers>
class AllOf : public MatcherMark {
  public:
    explicit AllOf(Matchers... matchers) : matchers_(std::move(matchers)...) {}

    std::string description() const {
        return std::apply(
            [](const auto&... m) { return joined_descriptions({m.description()...}, "and"); },
            matchers_);
    }
    std::optional<std::string> fault() const {
        return std::apply([](const auto&... m) { return first_fault(m...); }, matchers_);
    }

    template <typename Value>
    bool match(const Value& value, MatchNotes& notes) const {
        // The notes of the first matcher that does not take the value.
        return std::apply([&](const auto&... m) { return (m.match(value, notes) && ...); },
                          matchers_);
    }

  private:
    std::tuple<Matchers...> matchers_;
};

template <typename... Matchers>
class AnyOf : public MatcherMark {
  public:
    explicit AnyOf(Matchers... matchers) : matchers_(std::move(matchers)...) {}

    std::string description() const {
        return std::apply(
            [](const auto&... m) { return joined_descriptions({m.description()...}, "or"); },
            matchers_);
    }
    std::optional<std::string> fault() const {
        return std::apply([](const auto&... m) { return first_fault(m...); }, matchers_);
    }

    template <typename Value>
    bool match(const Value& value, MatchNotes& notes) const {
        // Why each alternative failed would only blur the report: a fault alone is kept.
        const auto one = [&](const auto& m) {
            MatchNotes inner;
            const bool matched = m.match(value, inner);
            notes.take_fault_from(inner);
            return matched;
        };
        return std::apply([&](const auto&... m) { return (one(m) || ...); }, matchers_);
    }

  private:
    std::tuple<Matchers...> matchers_;
};

template <typename Inner>
class Not : public MatcherMark {
  public:
    explicit Not(Inner inner) : inner_(std::move(inner)) {}

    std::string description() const { return "not (" + inner_.description() + ")"; }
    std::optional<std::string> fault() const { return inner_.fault(); }

    template <typename Value>
    bool match(const Value& value, MatchNotes& notes) const {
        MatchNotes inner;
        const bool matched = inner_.match(value, inner);
        notes.take_fault_from(inner);
        return !matched;
    }

  private:
    Inner inner_;
};

template <typename Predicate>
class PredicateMatch : public MatcherMark {
  public:
    PredicateMatch(std::string description, Predicate predicate)
        : description_(std::move(description)), predicate_(std::move(predicate)) {}

    std::string description() const { return description_; }

    template <typename Value>
    bool match(const Value& value, MatchNotes&) const {
        if constexpr (!std::is_invocable_v<const Predicate&, const Value&>) {
            static_assert(kDependentFalse<Value>,
                          "the predicate of run_front_end::matcher(description, predicate) "
                          "does not take the value's type");
            return false;
        } else {
            return static_cast<bool>(predicate_(value));
        }
    }

  private:
    std::string description_;
    Predicate predicate_;
};

template <typename... Matchers>
constexpr bool all_matchers() {
    return sizeof...(Matchers) > 0 && (is_matcher<Matchers> && ...);
}

}  // namespace detail

// A text that holds `needle` (a text or a char), or a range with an element equal to it, or,
// given a matcher, a range with an element that the matcher takes.
template <typename Needle>
auto contains(const Needle& needle) {
    if constexpr (detail::text<Needle>)
        return detail::Contains<detail::LookedForText>(
            detail::LookedForText{detail::owned_text(needle)});
    else
        return detail::Contains<Needle>(needle);
}

template <typename Text>
detail::TextEnds starts_with(const Text& text) {
    static_assert(detail::text<Text>, "starts_with takes a text (a literal, a std::string, ...)");
    return detail::TextEnds(detail::TextEnds::End::Start, detail::owned_text(text));
}

template <typename Text>
detail::TextEnds ends_with(const Text& text) {
    static_assert(detail::text<Text>, "ends_with takes a text (a literal, a std::string, ...)");
    return detail::TextEnds(detail::TextEnds::End::Finish, detail::owned_text(text));
}

// The whole text matches `pattern`, an ECMAScript regular expression, compiled once here.
template <typename Text>
detail::PatternMatch matches(const Text& pattern) {
    static_assert(detail::text<Text>, "matches takes a pattern as a text (a literal, ...)");
    return detail::pattern_match(detail::owned_text(pattern));
}

inline detail::IsEmpty is_empty() {
    return {};
}

template <typename Count>
detail::HasSize<Count> has_size(Count count) {
    static_assert(detail::plain_integer<Count>, "has_size takes an integer");
    return detail::HasSize<Count>(count);
}

template <typename Inner>
detail::Each<Inner> each(Inner inner) {
    static_assert(detail::is_matcher<Inner>,
                  "each takes a matcher: make one with run_front_end::matcher(description, "
                  "predicate)");
    return detail::Each<Inner>(std::move(inner));
}

template <typename Range>
auto unordered_equals(const Range& expected) {
    static_assert(detail::list<Range>, "unordered_equals takes a range of the expected elements");
    using Kept = detail::kept_element_t<detail::range_access::element_t<Range>>;
    std::vector<Kept> kept;
    for (const auto& element : expected)
        kept.push_back(Kept(element));
    return detail::UnorderedEquals<Kept>(std::move(kept));
}

template <typename Element>
auto unordered_equals(std::initializer_list<Element> expected) {
    using Kept = detail::kept_element_t<Element>;
    return detail::UnorderedEquals<Kept>(std::vector<Kept>(expected.begin(), expected.end()));
}

// A number `value` with |value - target| <= margin.
template <typename Target, typename Margin>
detail::Near<Target, Margin> near(Target target, Margin margin) {
    static_assert(detail::number<Target> && detail::number<Margin>,
                  "near takes a number and the margin around it");
    return detail::Near<Target, Margin>(target, margin);
}

template <typename... Matchers>
detail::AllOf<Matchers...> all_of(Matchers... matchers) {
    static_assert(detail::all_matchers<Matchers...>(),
                  "all_of takes one or more matchers: make one with "
                  "run_front_end::matcher(description, predicate)");
    return detail::AllOf<Matchers...>(std::move(matchers)...);
}

template <typename... Matchers>
detail::AnyOf<Matchers...> any_of(Matchers... matchers) {
    static_assert(detail::all_matchers<Matchers...>(),
                  "any_of takes one or more matchers: make one with "
                  "run_front_end::matcher(description, predicate)");
    return detail::AnyOf<Matchers...>(std::move(matchers)...);
}

template <typename Inner>
detail::Not<Inner> not_(Inner inner) {
    static_assert(detail::is_matcher<Inner>,
                  "not_ takes a matcher: make one with run_front_end::matcher(description, "
                  "predicate)");
    return detail::Not<Inner>(std::move(inner));
}

// A matcher of one's own: `description` says what the value should be, in the words that
// follow the value ("is even"); `predicate(value)` says whether it is.
template <typename Predicate>
detail::PredicateMatch<std::decay_t<Predicate>> matcher(std::string description,
                                                        Predicate&& predicate) {
    return detail::PredicateMatch<std::decay_t<Predicate>>(std::move(description),
                                                           std::forward<Predicate>(predicate));
}

namespace detail {

// "assertion failed: {value as written} {description}[: {message}]\n value: {rendered}{notes}".
// `written` is every argument of the check as written; the value is what stands before the
// matcher (and the message).
std::string matcher_failure_message(std::string_view written, std::string_view description,
                                    std::optional<std::string_view> message,
                                    std::string_view rendered_value, std::string_view notes);

// The value of a check as written: `written` up to the `trailing`-th last comma outside
// brackets and literals.
std::string_view written_value(std::string_view written, std::size_t trailing);

template <typename... Arguments>
constexpr bool is_match_check_form() {
    using Listed = std::tuple<Arguments...>;
    if constexpr (sizeof...(Arguments) == 2)
        return is_matcher<std::tuple_element_t<1, Listed>>;
    else if constexpr (sizeof...(Arguments) == 3)
        return is_matcher<std::tuple_element_t<1, Listed>> &&
               message_text<std::tuple_element_t<2, Listed>>;
    else
        return false;
}

template <typename... Arguments>
constexpr bool second_is_matcher() {
    if constexpr (sizeof...(Arguments) >= 2)
        return is_matcher<std::tuple_element_t<1, std::tuple<Arguments...>>>;
    else
        return false;
}

}  // namespace detail

// The check of CHECK_THAT and EXPECT_THAT: `written` is their arguments as written.
template <AfterFailure Then, typename Value, detail::is_matcher Matcher>
void check_matches(std::string_view written, const Value& value, const Matcher& matcher,
                   SourcePlace where = SourcePlace::current()) {
    detail::MatchNotes notes;
    if (!detail::value_matches(matcher, value, notes)) {
        fail_check(Then,
                   detail::matcher_failure_message(written, matcher.description(), std::nullopt,
                                                   render_debug(value), notes.lines),
                   where);
    }
}

template <AfterFailure Then, typename Value, detail::is_matcher Matcher,
          detail::message_text Message>
void check_matches(std::string_view written, const Value& value, const Matcher& matcher,
                   const Message& message, SourcePlace where = SourcePlace::current()) {
    detail::MatchNotes notes;
    if (!detail::value_matches(matcher, value, notes)) {
        fail_check(Then,
                   detail::matcher_failure_message(written, matcher.description(),
                                                   std::string_view(message), render_debug(value),
                                                   notes.lines),
                   where);
    }
}

// Any other call: one message that says what to write, naming the check that was written.
#define RFE_MATCH_CHECK_MISUSED(check)                                                   \
    if constexpr (sizeof...(Arguments) < 2) {                                            \
        static_assert(detail::kDependentFalse<Arguments...>, check                       \
                      " takes (value, matcher[, message]): put a matcher after the "     \
                      "value, e.g. " check "(name, run_front_end::starts_with(\"a\"))"); \
    } else if constexpr (!detail::second_is_matcher<Arguments...>()) {                   \
        static_assert(detail::kDependentFalse<Arguments...>, check                       \
                      " takes (value, matcher[, message]): make a matcher with "         \
                      "run_front_end::matcher(description, predicate)");                 \
    } else {                                                                             \
        static_assert(detail::kDependentFalse<Arguments...>, check                       \
                      " takes (value, matcher[, message]), with a message that "         \
                      "converts to std::string_view");                                   \
    }
template <AfterFailure Then, typename... Arguments>
requires(!detail::is_match_check_form<Arguments...>()) void check_matches(std::string_view,
                                                                          const Arguments&...) {
    if constexpr (Then == AfterFailure::Stop) {
        RFE_MATCH_CHECK_MISUSED("CHECK_THAT")
    } else {
        RFE_MATCH_CHECK_MISUSED("EXPECT_THAT")
    }
}
#undef RFE_MATCH_CHECK_MISUSED

}  // namespace run_front_end

#pragma pop_macro("near")

// The arguments go to the function as they are, so that a braced value with commas in it
// stays one argument; their text gives the value as written.
#define RFE_CHECK_THAT(...)                                              \
    ::run_front_end::check_matches<::run_front_end::AfterFailure::Stop>( \
        #__VA_ARGS__ __VA_OPT__(, ) __VA_ARGS__)
#define RFE_EXPECT_THAT(...)                                             \
    ::run_front_end::check_matches<::run_front_end::AfterFailure::GoOn>( \
        #__VA_ARGS__ __VA_OPT__(, ) __VA_ARGS__)

#ifndef RFE_NO_SHORT_MACROS
// Spelled out, not forwarded, so that the value is quoted exactly as written.
#define CHECK_THAT(...)                                                  \
    ::run_front_end::check_matches<::run_front_end::AfterFailure::Stop>( \
        #__VA_ARGS__ __VA_OPT__(, ) __VA_ARGS__)
#define EXPECT_THAT(...)                                                 \
    ::run_front_end::check_matches<::run_front_end::AfterFailure::GoOn>( \
        #__VA_ARGS__ __VA_OPT__(, ) __VA_ARGS__)
#endif
