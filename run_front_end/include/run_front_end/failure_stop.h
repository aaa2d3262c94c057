#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "run_front_end/source_location.h"

namespace run_front_end {

// The exception that stops a test's thread after a failed check. Only the run front end
// catches it: the worker of a test, or the program entry for the main thread.
struct FailureStop {
    std::string message;
    SourceLocation location;
    bool catchable = true;
};

// Writes the failure report and stops the calling thread with a FailureStop.
[[noreturn]] void raise_failure(std::string message, const SourceLocation& location);
[[noreturn]] void raise_failure(std::string message,
                                std::source_location where = std::source_location::current());

// What a report shows for a failure whose message is not text.
inline constexpr std::string_view kNonTextMessage = "<a failure value that is not text>";

}  // namespace run_front_end
