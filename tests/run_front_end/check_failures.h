#pragma once

// What a check does when it fails, as the tests of the checks read it.

#include <functional>
#include <optional>
#include <string>

#include "run_front_end/failure_stop.h"

namespace run_front_end {

// The message a check stopped with, or nothing when it held.
inline std::optional<std::string> failure_of(const std::function<void()>& check) {
    try {
        check();
    } catch (const FailureStop& stop) {
        return stop.message;
    }
    return std::nullopt;
}

}  // namespace run_front_end
