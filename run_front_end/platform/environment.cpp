/*
 * Keeps no cache: each lookup asks the platform layer for the variable again.
 */
#include "environment.h"

#include "platform.h"

namespace run_front_end {

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
    return platform::environment_variable(name);
}

}  // namespace run_front_end
