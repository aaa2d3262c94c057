#pragma once

#include <span>

#include "io_status.h"
#include "output_sink.h"
#include "run_options.h"
#include "test_descriptor.h"

namespace run_front_end {

// The --list mode: writes the selection of `table` (never shuffled, benchmarks listed as
// benchmarks) to `out` in the listing form of the chosen format, and each listed test's
// "{kind} {name}" line to the log file when one is requested. The first failure to create the
// log file or to write ends the listing with that error.
IoStatus list_tests(const RunOptions& options, std::span<const TestDescriptor> table,
                    OutputSink& out);

}  // namespace run_front_end
