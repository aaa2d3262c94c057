#pragma once

// The public face of the run front end: the headers a suite includes. A suite declares its
// tests (test_registration.h), checks them (checks.h) and runs them through this entry: all
// that its markings registered, or those of a table it lists them in.

#include <string>
#include <utility>
#include <vector>

#include "run_front_end/run_tuning.h"
#include "run_front_end/test_table.h"

namespace run_front_end {

// The run front end's entry: reads the command line and the environment, then lists or
// runs `tests`. Returns when the program should end with status 0; ends the process itself
// with status 101 after an error or a failed run.
// Every marked test must be listed in `tests`: one that is not is a start-up error.
void run_static_suite(int argc, char** argv, TestTable tests, const RunTuning& tuning = {});

// The same for the tests that the markings of the program's files registered, in ascending
// byte order of their names. A name registered twice is a start-up error naming both places.
// The `run_front_end::main` library's main calls it.
void run_registered_suite(int argc, char** argv, const RunTuning& tuning = {});

// The program's arguments as the entry reads them, its name first: UTF-8 on every system (on
// Windows from the process's command line, whatever `argv` holds).
std::vector<std::string> program_arguments(int argc, char** argv);

// A run whose command line a program made itself, for a program that keeps another harness's
// flags: the arguments read instead of the program's (its name first), and variables that
// stand in for the process's own of the same names.
struct SuiteInvocation {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
};

// run_registered_suite with the invocation's arguments and environment.
void run_registered_suite(const SuiteInvocation& invocation, const RunTuning& tuning = {});

}  // namespace run_front_end
