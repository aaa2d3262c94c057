/*
 * Reads the type and text of the exception being handled, through the C++ ABI and by rethrowing it
 * into typed handlers. Texts pass through utf8_lossy before they are returned.
 */
#include "exception_names.h"

#include <cxxabi.h>

#include <exception>
#include <string_view>
#include <typeinfo>

#include "demangle.h"
#include "utf8.h"

namespace run_front_end {

std::string current_exception_type_name() {
    // Null when the exception is foreign or none is being handled.
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type == nullptr ? std::string("unknown") : demangle_type(type->name());
}

bool current_exception_is_foreign() {
    // The runtime gives no exception object for an unwinding that is not a C++ exception.
    return std::current_exception() == nullptr;
}

std::string exception_what_text(const std::exception& error) {
    // what() is a virtual call into the thrower's class and may itself throw; the placeholder then
    // stands in, so nothing escapes from here.
    try {
        const char* const what = error.what();
        if (what == nullptr)
            return kUnreadableWhat;
        return utf8_lossy(what);
    } catch (...) {
        return kUnreadableWhat;
    }
}

std::optional<std::string> current_exception_text() {
    try {
        throw;
    } catch (const std::exception& error) {
        return exception_what_text(error);
    } catch (const std::string& text) {
        return utf8_lossy(text);
    } catch (const std::string_view& text) {
        return utf8_lossy(text);
    } catch (const char* text) {  // also a thrown char*
        // A null pointer counts as an empty text, unlike the nullopt for types that carry none.
        return text != nullptr ? utf8_lossy(text) : std::string();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace run_front_end
