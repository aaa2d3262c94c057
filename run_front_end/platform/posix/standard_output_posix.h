#pragma once

// The descriptor the report's own writes to standard output go to: descriptor 1, or its
// duplicate once the rest of standard output is diverted to standard error.

namespace run_front_end::platform {

int report_output_descriptor();

}  // namespace run_front_end::platform
