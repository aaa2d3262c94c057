#pragma once

// What the platform implementations share about the process's end. Included by them only.

namespace run_front_end::platform::detail {

// Says that the platform seam itself ends the process now (exit_now, the end after a fault or
// an interrupt): the interception of the program's own ends lets that end pass unseen.
void seam_ends_process();

// POSIX: ends the process by the signal's default action, from any thread (the signal
// unblocked, re-raised for the process).
[[noreturn]] void end_by_signal(int number);

}  // namespace run_front_end::platform::detail
