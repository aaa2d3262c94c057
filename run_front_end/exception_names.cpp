/*
 * Asks the C++ runtime for the handled exception's type and demangles its name; no type gives
 * "unknown".
 */
#include "exception_names.h"

#include <cxxabi.h>

#include <typeinfo>

#include "demangle.h"

namespace run_front_end {

std::string current_exception_type_name() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type == nullptr ? std::string("unknown") : demangle_type(type->name());
}

}  // namespace run_front_end
