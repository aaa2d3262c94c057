#pragma once

// What the platform implementations share about the process's end. Included by them only.

namespace run_front_end::platform::detail {

// Says that the platform seam itself ends the process now (exit_now, the end after a fault or
// an interrupt): the interception of the program's own ends lets that end pass unseen.
void seam_ends_process();

}  // namespace run_front_end::platform::detail
