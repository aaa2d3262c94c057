#include "run_front_end/checks.h"

namespace run_front_end {

std::string equality_failure_message(std::string_view op, const std::string& left,
                                     const std::string& right) {
    return "assertion `left " + std::string(op) + " right` failed\n  left: " + left +
           "\n right: " + right;
}

}  // namespace run_front_end
