#pragma once

#include <exception>
#include <optional>
#include <string>

namespace run_front_end {

// What stands for the text of an exception whose what() returns null or throws.
inline constexpr const char* kUnreadableWhat = "<what() gave no text>";

// The text of what(), never throwing: invalid UTF-8 in it becomes U+FFFD, a null or throwing
// what() the placeholder above.
std::string exception_what_text(const std::exception& error);

// The type of the exception being handled, as a reader would write it (for example "int"
// or "std::runtime_error"). Call it inside a catch block.
std::string current_exception_type_name();

// The text the exception being handled carries: what() of a std::exception, or the value of
// a thrown std::string, std::string_view, const char* or char*, as valid UTF-8 (see
// exception_what_text); nothing for any other value. Call it inside a catch block.
std::optional<std::string> current_exception_text();

// Whether the exception being handled is of no C++ type: the unwinding of a thread's exit or
// cancellation, which a catch-all must throw on. Call it inside a catch block.
bool current_exception_is_foreign();

}  // namespace run_front_end
