/*
 * Supports checks on thrown exceptions: decides whether a caught one has to be passed on, and
 * words what was thrown. The functions that inspect the exception read the one being handled, so
 * they must be called inside a catch block.
 */
#include "run_front_end/exception_checks.h"

#include <exception>

#include "exception_names.h"
#include "run_front_end/render_debug.h"

namespace run_front_end::detail {

bool exception_must_travel() {
    // Tested before the rethrow below, whose catch-all would otherwise end a foreign unwinding
    // here.
    if (current_exception_is_foreign())
        return true;
    try {
        throw;
    } catch (const FailureStop&) {
        return true;
    } catch (...) {
        return false;
    }
}

namespace {

// The text types as their users write them, not as the library spells them.
std::string readable_type_name(std::string name) {
    // The comma after char keeps strings of other character types, such as char16_t, under their
    // full names.
    if (name.starts_with("std::__cxx11::basic_string<char,") ||
        name.starts_with("std::basic_string<char,"))
        return "std::string";
    if (name.starts_with("std::basic_string_view<char,"))
        return "std::string_view";
    return name;
}

}  // namespace

std::string describe_current_exception() {
    std::string description = readable_type_name(current_exception_type_name());
    // A value without text, such as a thrown int, is described by its type name alone.
    if (const std::optional<std::string> text = current_exception_text()) {
        description += "(";
        description += render_debug(std::string_view(*text));
        description += ")";
    }
    return description;
}

bool current_exception_text_contains(std::string_view text) {
    const std::optional<std::string> thrown = current_exception_text();
    // An exception that carries no text never matches, not even an empty search text.
    return thrown && thrown->find(text) != std::string::npos;
}

std::string thrown_nothing_message(std::string_view expectation) {
    return std::string(expectation) + ", but nothing was thrown";
}

std::string thrown_otherwise_message(std::string_view expectation) {
    return std::string(expectation) + ", but it threw " + describe_current_exception();
}

}  // namespace run_front_end::detail
