#pragma once

#include <string>

namespace run_front_end {

// A routine's symbol in readable form; a name that is not a mangled C++ name stays as is.
std::string demangle_symbol(const char* symbol);

// A type's name (as std::type_info gives it) in readable form, for example "int".
std::string demangle_type(const char* type_name);

}  // namespace run_front_end
