#pragma once

// The handle the report's own writes to standard output go to: the standard output handle,
// or its duplicate once the rest of standard output is diverted to standard error.

#include "windows_api.h"

namespace run_front_end::platform {

HANDLE report_output_handle();

}  // namespace run_front_end::platform
