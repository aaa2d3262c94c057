/*
 * Throws the reason inside a SkipStop and so never returns.
 */
#include "run_front_end/skip.h"

#include <utility>

namespace run_front_end {

void skip_test(std::string reason) {
    throw SkipStop{std::move(reason)};
}

}  // namespace run_front_end
