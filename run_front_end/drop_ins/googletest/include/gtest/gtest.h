#pragma once

// GoogleTest's authoring side on the run front end: a suite written for GoogleTest compiles
// unchanged and runs with the run front end's command line, reports and capture. What is
// covered, and what behaves otherwise, is in docs/googletest-drop-in.md.
//
// The run front end's own short macros (TEST, CHECK, ...) are switched off for the including
// file and every later one, since GoogleTest's names take their place.

#ifndef RFE_NO_SHORT_MACROS
#define RFE_NO_SHORT_MACROS
#endif

#include "gtest/internal/rfe_assertions.h"
#include "gtest/internal/rfe_left_out.h"
#include "gtest/internal/rfe_message.h"
#include "gtest/internal/rfe_param_test.h"
#include "gtest/internal/rfe_printers.h"
#include "gtest/internal/rfe_test.h"
#include "gtest/internal/rfe_typed_test.h"

namespace testing {

// Takes GoogleTest's flags out of the arguments, to be read by RUN_ALL_TESTS: those with an
// equivalent on the run front end's command line become that; the run front end refuses the
// others as it refuses any option it does not know.
void InitGoogleTest(int* argc, char** argv);

}  // namespace testing

// Runs the program's tests with the run front end. Returns 0 after a run that passed; after
// a failed one the process ends with the run front end's status.
int RUN_ALL_TESTS();
