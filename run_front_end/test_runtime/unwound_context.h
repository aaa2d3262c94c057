#pragma once

#include <string>
#include <vector>

namespace run_front_end {

// The context (INFO, CAPTURE) that the unwinding of the last exception on the calling thread
// ended, outermost first, which the thread no longer keeps: the report of an exception that
// escapes the test shows it. Empty when the thread went on normally since.
std::vector<std::string> take_unwound_context();

}  // namespace run_front_end
