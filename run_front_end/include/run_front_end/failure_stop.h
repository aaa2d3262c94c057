#pragma once

#include <string>
#include <string_view>
#include <utility>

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
[[noreturn]] void raise_failure(std::string message, SourcePlace where = SourcePlace::current());

// Writes the failure report and lets the calling thread go on: the test it works for ends
// failed when it ends. On a thread that works for no test there is no test to fail: it stops
// as raise_failure does.
void report_failure_and_go_on(std::string message, const SourceLocation& location);
void report_failure_and_go_on(std::string message, SourcePlace where = SourcePlace::current());

// What a failed check does next: stop the thread (CHECK), or let it go on (EXPECT).
enum class AfterFailure : unsigned char { Stop, GoOn };

// Reports a failed check, then stops the thread or lets it go on.
inline void fail_check(AfterFailure then, std::string message, SourcePlace where) {
    if (then == AfterFailure::Stop)
        raise_failure(std::move(message), where);
    report_failure_and_go_on(std::move(message), where);
}

// What a report shows for a failure whose message is not text.
inline constexpr std::string_view kNonTextMessage = "<a failure value that is not text>";

}  // namespace run_front_end
