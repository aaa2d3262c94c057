// The drop-in's parts that are no templates: assertion outcomes, context, tags, names,
// string and number matchers, the session.

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "catch2/drop_in/all.hpp"
#include "run_front_end/run_seed.h"
#include "run_front_end/suite_entry.h"
#include "run_front_end/test_output.h"

namespace Catch {
namespace Detail {
namespace {

// Messages wait here until the thread's next assertion ends them. Each is held by pointer, so a
// ScopedInfo keeps its address when the vector grows or is moved.
thread_local std::vector<std::unique_ptr<::run_front_end::ScopedInfo>> t_unscoped;

// The seed when the run has none, so that the draws are the same from run to run.
constexpr std::uint64_t kFixedSeed = 0x5eed;

// Guards the count below. Both are constant-initialized, so a registration during another file's
// static initialization finds them ready.
std::mutex g_anonymous_lock;
std::size_t g_anonymous_count = 0;

}  // namespace

// Ends the unscoped context on each path. When raise_failure leaves by an exception, the call to
// assertion_done() at the bottom is not reached, so the Stop branch has to empty the list itself.
void assertion_outcome(bool held, std::string message, AfterFailure then, SourcePlace where) {
    if (!held) {
        // The unscoped context goes with this report, then ends.
        if (then == AfterFailure::Stop) {
            // Moving hands over the pointers without destroying the messages: they are still alive
            // while the failure is raised, and unwinding this local ends them. The clear() makes
            // the moved-from vector surely empty.
            std::vector<std::unique_ptr<::run_front_end::ScopedInfo>> ending =
                std::move(t_unscoped);
            t_unscoped.clear();
            ::run_front_end::raise_failure(std::move(message), where);
        }
        ::run_front_end::report_failure_and_go_on(std::move(message), where);
    }
    assertion_done();
}

// `held` is already the assertion's outcome, with the negation applied by the macro; `negated`
// only shapes the text. The message is built for a failure alone.
void assertion_result(bool held, std::string_view written, const std::string& expansion,
                      bool negated, AfterFailure then, SourcePlace where) {
    std::string message;
    if (!held) {
        message = "assertion failed: " + std::string(written);
        // `written` comes with its "!(...)" from the macro, so the expansion is wrapped the same
        // way before they are compared. REQUIRE_FALSE(1 == 1) gives "!(1 == 1)" on both sides, and
        // the expanded line is dropped because it would add nothing.
        const std::string shown = negated ? "!(" + expansion + ")" : expansion;
        if (!expansion.empty() && shown != written)
            message += "\n  expanded: " + shown;
    }
    assertion_outcome(held, std::move(message), then, where);
}

// Pops from the back because vector::clear() promises no order of destruction. Harmless on an
// empty list, so callers need not check.
void assertion_done() {
    // Innermost first, as scopes end.
    while (!t_unscoped.empty())
        t_unscoped.pop_back();
}

// The object is made now and owned by the list, so the message outlives the caller's scope.
void unscoped_info(std::string text) {
    t_unscoped.push_back(std::make_unique<::run_front_end::ScopedInfo>(std::move(text)));
}

void warn(const std::string& text, SourcePlace where) {
    ::run_front_end::print(::run_front_end::SourceLocation::from(where).to_text() +
                           ": warning: " + text + "\n");
}

std::string explicit_failure(std::string text) {
    return text.empty() ? std::string("failed explicitly") : text;
}

// Call it only inside a handler: a bare `throw;` with no exception in flight ends the program
// through std::terminate. The rethrow lets the handlers below sort the exception by type; a null C
// string gives an empty text.
std::string current_exception_text() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (const std::string& text) {
        return text;
    } catch (const char* text) {
        return text != nullptr ? text : "";
    } catch (...) {
        return "Unknown exception";
    }
}

// Each thread has an engine of its own, which starts from the fixed seed until that thread calls
// reset_random_engine().
std::mt19937_64& random_engine() {
    thread_local std::mt19937_64 engine(kFixedSeed);
    return engine;
}

// Reseeding at the start of each test case makes its draws independent of how many numbers earlier
// tests took. Only the calling thread's engine is reset.
void reset_random_engine() {
    random_engine().seed(::run_front_end::run_seed().value_or(kFixedSeed));
}

void no_generated_values(SourcePlace where) {
    ::run_front_end::raise_failure("the generator made no values", where);
}

// Messages left on this thread from before the test must not show up in its first report.
void begin_test_case() {
    assertion_done();
    reset_random_engine();
}

void end_test_case() {
    assertion_done();
}

namespace {

// The attributes that a test's tags give it.
::run_front_end::TestAttributes attributes_of(std::string_view tags) {
    ::run_front_end::TestAttributes attributes;
    bool may_fail = false;
    std::size_t at = 0;
    // Takes the tags one by one. In "[fast][.slow]" the first pass finds brackets at 0 and 5 and
    // the tag "fast", which changes nothing; the search resumes at 6 and finds ".slow", whose dot
    // makes the test ignored. An unclosed bracket ends the scan.
    while ((at = tags.find('[', at)) != std::string_view::npos) {
        const std::size_t end = tags.find(']', at);
        if (end == std::string_view::npos)
            break;
        const std::string_view tag = tags.substr(at + 1, end - at - 1);
        if (tag.starts_with('.') || tag == "!hide" || tag == "hide")
            attributes.ignore = true;
        else if (tag == "!shouldfail")
            attributes.should_panic = {::run_front_end::FailureExpectation::Expected, {}};
        else if (tag == "!mayfail")
            may_fail = true;
        at = end + 1;
    }
    // The run front end has no outcome for a failure that does not count: such a test runs
    // when ignored tests are asked for, where its failures show and count.
    if (may_fail) {
        attributes.ignore = true;
        attributes.ignore_message = "[!mayfail]";
    }
    return attributes;
}

}  // namespace

bool register_test_case(std::string name, std::string_view tags, ::run_front_end::TestRunner runner,
                        std::string_view path, std::uint32_t line, std::uint32_t column) {
    // The count is raised before use, so the first unnamed test is "Anonymous test case 1". The
    // lock keeps two registrations from drawing the same number.
    if (name.empty()) {
        std::lock_guard<std::mutex> guard(g_anonymous_lock);
        name = "Anonymous test case " + std::to_string(++g_anonymous_count);
    }
    // `name` is moved from here and ends with this call, so the descriptor must be built from the
    // returned view.
    const std::string_view kept = ::run_front_end::detail::keep_name(std::move(name));
    ::run_front_end::TestDescriptor test = ::run_front_end::registered_test(
        kept, attributes_of(tags), runner, ::run_front_end::TestKind::Unit, path, line, column);
    return ::run_front_end::detail::register_marked_test(test);
}

bool register_test_case(NameAndTags name_and_tags, ::run_front_end::TestRunner runner,
                        std::string_view path, std::uint32_t line, std::uint32_t column) {
    return register_test_case(std::string(name_and_tags.name), name_and_tags.tags, runner, path,
                              line, column);
}

// Splits a written type list at its top-level commas. "(int, std::map<int, long>)" loses its outer
// parentheses and gives "int" and "std::map<int, long>", as the second comma is met at depth 1. An
// empty list gives one empty string.
std::vector<std::string> written_types(std::string_view written) {
    while (!written.empty() && written.front() == ' ')
        written.remove_prefix(1);
    if (written.size() >= 2 && written.front() == '(' && written.back() == ')')
        written = written.substr(1, written.size() - 2);
    std::vector<std::string> types;
    std::string current;
    int depth = 0;
    for (const char c : written) {
        if (c == '<' || c == '(')
            ++depth;
        else if (c == '>' || c == ')')
            --depth;
        if (c == ',' && depth == 0) {
            types.push_back(current);
            current.clear();
            continue;
        }
        if (c == ' ' && current.empty())
            continue;
        current += c;
    }
    while (!current.empty() && current.back() == ' ')
        current.pop_back();
    types.push_back(current);
    return types;
}

}  // namespace Detail

namespace Matchers {
namespace {

// The parameter is an unsigned char because std::tolower is undefined for negative values other
// than EOF, which a plain char can hold.
std::string folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Floating point numbers in an order where neighbours differ by one.
std::int64_t ordered_bits(double value) {
    const auto bits = std::bit_cast<std::int64_t>(value);
    // A negative number has the sign bit set, so its bits grow as it moves away from zero; the
    // subtraction turns them around. The negative number nearest zero becomes -1, and -0.0 becomes
    // 0, the same as 0.0.
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
}
std::int64_t ordered_bits(float value) {
    const auto bits = static_cast<std::int64_t>(std::bit_cast<std::int32_t>(value));
    // The bits were widened to 64 before this, so the subtraction cannot overflow.
    return bits < 0 ? std::numeric_limits<std::int32_t>::min() - bits : bits;
}

// Adding the margin to each side, instead of taking the difference, lets two equal infinities
// match: their difference would be NaN. A NaN on either side fails.
bool within_margin(double left, double right, double margin) {
    return left + margin >= right && right + margin >= left;
}

}  // namespace

bool StringMatcher::match(const std::string& value) const {
    const bool insensitive = sensitivity_ == CaseSensitive::No;
    const std::string subject = insensitive ? folded(value) : value;
    const std::string wanted = insensitive ? folded(text_) : text_;
    switch (kind_) {
        case Kind::Equals:
            return subject == wanted;
        case Kind::Contains:
            return subject.find(wanted) != std::string::npos;
        case Kind::StartsWith:
            return subject.starts_with(wanted);
        case Kind::EndsWith:
            return subject.ends_with(wanted);
        case Kind::Matches:
            // The regex gets the unfolded text and value: folding would turn a pattern's \D into
            // \d, so icase does that work. The whole value must match, and a malformed pattern
            // throws std::regex_error.
            return std::regex_match(
                value, std::regex(text_, insensitive ? std::regex::ECMAScript | std::regex::icase
                                                     : std::regex::ECMAScript));
    }
    return false;
}

// Starts with a verb so that it reads on after "with a text that " in throws_with_failure(). The
// text is shown as given, not folded.
std::string StringMatcher::describe() const {
    std::string words;
    switch (kind_) {
        case Kind::Equals:
            words = "equals ";
            break;
        case Kind::Contains:
            words = "contains ";
            break;
        case Kind::StartsWith:
            words = "starts with ";
            break;
        case Kind::EndsWith:
            words = "ends with ";
            break;
        case Kind::Matches:
            words = "matches ";
            break;
    }
    words += ::run_front_end::render_debug(text_);
    if (sensitivity_ == CaseSensitive::No)
        words += " (case insensitive)";
    return words;
}

bool FloatingMatcher::match(double value) const {
    switch (kind_) {
        case Kind::Absolute:
            return within_margin(value, target_, tolerance_);
        // The relative margin below follows the larger magnitude: a tolerance of 0.01 with 99
        // against 100 gives a margin of 1, which holds.
        case Kind::Relative:
            return within_margin(value, target_,
                                 tolerance_ * std::max(std::fabs(value), std::fabs(target_)));
        case Kind::Ulps: {
            // NaNs have bit patterns too and would get a finite distance, so they are turned away
            // first.
            if (std::isnan(value) || std::isnan(target_))
                return false;
            // Both sides must be ranked at the same width, since one float step spans many double
            // steps.
            const std::int64_t left =
                as_float_ ? ordered_bits(static_cast<float>(value)) : ordered_bits(value);
            const std::int64_t right =
                as_float_ ? ordered_bits(static_cast<float>(target_)) : ordered_bits(target_);
            const std::uint64_t distance = left > right ? static_cast<std::uint64_t>(left - right)
                                                        : static_cast<std::uint64_t>(right - left);
            return distance <= ulps_;
        }
    }
    return false;
}

std::string FloatingMatcher::describe() const {
    const std::string target = ::run_front_end::render_debug(target_);
    switch (kind_) {
        case Kind::Absolute:
            return "is within " + ::run_front_end::render_debug(tolerance_) + " of " + target;
        case Kind::Relative:
            // The tolerance is kept as a fraction: 0.05 is shown as 5 percent.
            return "is within " + ::run_front_end::render_debug(tolerance_ * 100) + "% of " +
                   target;
        case Kind::Ulps:
            return "is within " + std::to_string(ulps_) + " ULPs of " + target;
    }
    return {};
}

}  // namespace Matchers

int Session::run(int argc, char** argv) {
    ::run_front_end::run_registered_suite(argc, argv);
    return 0;
}

int Session::run(int argc, const char* const* argv) {
    // The cast only fits the other overload's signature, which does the work.
    return run(argc, const_cast<char**>(argv));
}

}  // namespace Catch
