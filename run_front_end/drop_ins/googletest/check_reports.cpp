// How the drop-in's checks report: the failure's text with the check's message, the calling
// thread's test marked failed (fatally for ASSERT_*), or skipped.

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "test_state.h"

namespace testing {

bool Test::HasFatalFailure() {
    // Looks at the calling thread's counters only, so a failure counted on another thread does not
    // show here.
    return internal::thread_test_state().fatal_failures > 0;
}
bool Test::HasNonfatalFailure() {
    return internal::thread_test_state().nonfatal_failures > 0;
}
bool Test::HasFailure() {
    return HasFatalFailure() || HasNonfatalFailure();
}
bool Test::IsSkipped() {
    return internal::thread_test_state().skipped;
}

namespace internal {

TestState& thread_test_state() {
    // One state for each thread, made on its first use there. Callers get a reference to it, so
    // changes through that reference are what the queries above read.
    thread_local TestState state;
    return state;
}

int fatal_failure_count() {
    return thread_test_state().fatal_failures;
}

void CheckFailure::operator=(const Message& message) const {
    TestState& state = thread_test_state();
    // The conditional picks which counter to raise, and this comes before the report so that the
    // count already includes this failure when the report is made.
    ++(severity_ == Severity::Fatal ? state.fatal_failures : state.nonfatal_failures);
    std::string text = text_;
    const std::string said = message.GetString();
    if (!said.empty()) {
        // The message goes at the end of the first line, ahead of any detail lines: "a failed\n
        // left: 1" with the message "why" becomes "a failed: why\n left: 1". Without a newline it
        // is appended.
        const std::size_t line_end = text.find('\n');
        text.insert(line_end == std::string::npos ? text.size() : line_end, ": " + said);
    }
    ::run_front_end::report_failure_and_go_on(std::move(text), where_);
}

void SkipEnd::operator=(const Message& message) const {
    // Set before skip_test is called, so IsSkipped already answers true from then on.
    thread_test_state().skipped = true;
    ::run_front_end::skip_test(message.GetString());
}

::run_front_end::SourceLocation place_at(const char* file, int line) {
    ::run_front_end::SourceLocation where;
    // Reads up to the terminating null, so `file` must not be null. A line of zero or less is
    // stored as 0.
    for (const char* c = file; *c != '\0'; ++c)
        where.file += ::run_front_end::reported_path_char(*c);
    where.line = line > 0 ? static_cast<std::uint32_t>(line) : 0;
    return where;
}

std::string render_bytes(const unsigned char* bytes, std::size_t count) {
    std::string text = std::to_string(count) + "-byte object <";
    for (std::size_t i = 0; i < count; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(bytes[i]));
        // Bytes are grouped in pairs, with a dash inside a pair and a space between pairs: 01 02
        // 03 gives "3-byte object <01-02 03>".
        if (i > 0)
            text += i % 2 == 0 ? ' ' : '-';
        text += hex;
    }
    return text + ">";
}

std::string c_string_at(const char* text) {
    if (text == nullptr)
        return "NULL";
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(text));
    return render_value(std::string_view(text)) + " at " + address;
}

std::string with_head(std::string report, std::string_view head) {
    // Swaps the first line for `head` and keeps the rest with its newline; a one-line report
    // becomes `head` alone.
    const std::size_t line_end = report.find('\n');
    return std::string(head) +
           (line_end == std::string::npos ? std::string() : report.substr(line_end));
}

CheckOutcome compare_texts(const char* left, const char* right, bool equal, bool ignoring_case) {
    // A null pointer equals only another null pointer, so null and "" differ.
    bool same = left == nullptr || right == nullptr ? left == right : true;
    if (left != nullptr && right != nullptr) {
        const std::string_view l(left);
        const std::string_view r(right);
        same = l.size() == r.size();
        for (std::size_t i = 0; same && i < l.size(); ++i) {
            // The casts matter because tolower is undefined for negative values other than EOF,
            // which a signed char can hold.
            same = ignoring_case ? std::tolower(static_cast<unsigned char>(l[i])) ==
                                       std::tolower(static_cast<unsigned char>(r[i]))
                                 : l[i] == r[i];
        }
    }
    // `equal` is what the check wants, so this passes equal texts for an equality check and
    // different ones for an inequality check.
    if (same == equal)
        return {};
    const auto op =
        equal ? ::run_front_end::Comparison::Equal : ::run_front_end::Comparison::NotEqual;
    std::string report = ::run_front_end::comparison_failure_message(
        op, ::run_front_end::render_debug(left), ::run_front_end::render_debug(right));
    if (ignoring_case) {
        report =
            with_head(std::move(report), std::string("assertion `left ") + (equal ? "==" : "!=") +
                                             " right` (ignoring case) failed");
    }
    return CheckOutcome::failed(std::move(report));
}

}  // namespace internal
}  // namespace testing
