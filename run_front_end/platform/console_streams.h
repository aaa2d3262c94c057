#pragma once

#include <string_view>

#include "io_status.h"
#include "platform.h"

namespace run_front_end::console {

// Writes to the process's standard output or standard error. Every part of the run front
// end writes to them through here, one write at a time, so that a thread about to end the
// process can hold both streams for its last words.
IoStatus write(platform::StandardStream stream, std::string_view bytes);

// From now on only the calling thread writes: the writes of every other thread, through
// here or through the C streams stdout and stderr, wait until the process ends. Waits for a
// write in progress to finish first.
void hold();

}  // namespace run_front_end::console
