#pragma once

// The run: one worker thread per test, the completion channel that brings each result back,
// the outcome decision, and run control, which owns scheduling, the tally and every write.

#include <chrono>
#include <span>

#include "environment.h"
#include "io_status.h"
#include "run_front_end/run_tuning.h"
#include "run_front_end/test_descriptor.h"
#include "run_options.h"
#include "terminal_colour.h"

namespace run_front_end {

struct RunResult {
    IoStatus status;       // the first I/O error of the run, if any
    bool success = false;  // no selected test failed
    // Tests were left running (a fail-fast stop): the process must not wait for them, nor
    // run its exit work beside them.
    bool tests_left_running = false;
};

// Runs the selected tests, each on a worker thread of its own, and reports them to the
// format the options choose, written to `out`. A bad thread-count variable stops the calling
// thread with a failure report before anything is written.
RunResult run_suite(const RunOptions& options, std::span<const TestDescriptor> tests,
                    const Environment& env, ColourTerminal& out, bool colour_on,
                    const RunTuning& tuning = {});

}  // namespace run_front_end
