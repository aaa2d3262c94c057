#pragma once

// The public face of the run front end: the headers a suite includes. A suite declares its
// tests (test_registration.h), checks them (checks.h) and hands its table to this entry.

#include "run_front_end/run_tuning.h"
#include "run_front_end/test_table.h"

namespace run_front_end {

// The run front end's entry: reads the command line and the environment, then lists or
// runs `tests`. Returns when the program should end with status 0; ends the process itself
// with status 101 after an error or a failed run.
void run_static_suite(int argc, char** argv, TestTable tests, const RunTuning& tuning = {});

}  // namespace run_front_end
