#pragma once

// A failure report on a test's thread whose output is not captured is kept here until the
// stop it belongs to is caught (or ends the process), then written in one piece: so that no
// other thread's output comes inside it, nor between it and the abort report of a stop that
// cannot be caught.

#include <string_view>

namespace run_front_end {

// Adds to the calling thread's report in waiting.
void keep_pending_report(std::string_view bytes);
// Writes the calling thread's report in waiting to standard error, if there is one.
void write_pending_report();

}  // namespace run_front_end
