#pragma once

#include <span>

#include "io_status.h"
#include "output_sink.h"
#include "run_front_end/test_descriptor.h"
#include "run_options.h"

namespace run_front_end {

// The --list mode: writes `selected` (the table's selection in table order, never shuffled,
// benchmarks listed as benchmarks) to `out` in the listing form of the chosen format, and each
// listed test's "{kind} {name}" line to the log file when one is requested. The first failure
// to create the log file or to write ends the listing with that error.
IoStatus list_tests(const RunOptions& options, std::span<const TestDescriptor> selected,
                    OutputSink& out);

}  // namespace run_front_end
