#pragma once

// Running the suite's set-ups and tear-downs (SUITE_SET_UP, SUITE_TEAR_DOWN) on the calling
// thread, the run's.

#include <optional>
#include <string>

#include "run_front_end/suite_steps.h"

namespace run_front_end {

// Runs every registered step of the kind, set-ups in registration order and tear-downs in the
// reverse. Set-ups stop at the first that fails; every tear-down runs. Returns the error text
// of the first failure: "suite set-up failed at {place}[: {exception's text}]", the failed
// check's own report being written already; nothing when each returned.
std::optional<std::string> run_suite_steps(detail::SuiteStep step);

}  // namespace run_front_end
