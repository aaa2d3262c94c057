#pragma once

#include <string>

namespace run_front_end {

// The type of the exception being handled, as a reader would write it (for example "int"
// or "std::runtime_error"). Call it inside a catch block.
std::string current_exception_type_name();

}  // namespace run_front_end
