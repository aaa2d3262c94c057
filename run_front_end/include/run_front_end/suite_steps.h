#pragma once

// Code that runs once for a whole run, around its tests:
//
//   SUITE_SET_UP { start_the_database(); }      before the first test
//   SUITE_TEAR_DOWN { stop_the_database(); }    after the last test, also after a failed one
//
// Neither runs for a listing. A failed check or an exception in a set-up fails the run, and no
// test runs; one in a tear-down fails the run too. Several of each may stand in a program:
// within a file they run in the order they are written, across files in an order left open
// (the tear-downs in the reverse of the set-ups'). They run on the run's own thread, whose
// output is not captured. RFE_SUITE_SET_UP and RFE_SUITE_TEAR_DOWN are the prefixed forms.

#include <cstdint>

#include "run_front_end/source_location.h"

namespace run_front_end::detail {

enum class SuiteStep : unsigned char { SetUp, TearDown };

// Adds a set-up or a tear-down, written at `where`. Called from static initialisers; returns
// true, for the variable it initialises.
bool register_suite_step(SuiteStep step, void (*function)(),
                         SourcePlace where = SourcePlace::current());

}  // namespace run_front_end::detail

#define RFE_SUITE_STEP_JOIN2(a, b) a##b
#define RFE_SUITE_STEP_JOIN(a, b) RFE_SUITE_STEP_JOIN2(a, b)
#define RFE_SUITE_STEP_DEFINE(step, id, registered)                                       \
    static void id();                                                                     \
    [[maybe_unused]] static const bool registered =                                       \
        ::run_front_end::detail::register_suite_step(::run_front_end::detail::step, &id); \
    static void id()
#define RFE_SUITE_STEP_NAMED(step, id) \
    RFE_SUITE_STEP_DEFINE(step, id, RFE_SUITE_STEP_JOIN(id, _registered))
#define RFE_SUITE_SET_UP \
    RFE_SUITE_STEP_NAMED(SuiteStep::SetUp, RFE_SUITE_STEP_JOIN(rfe_suite_set_up_, __COUNTER__))
#define RFE_SUITE_TEAR_DOWN                   \
    RFE_SUITE_STEP_NAMED(SuiteStep::TearDown, \
                         RFE_SUITE_STEP_JOIN(rfe_suite_tear_down_, __COUNTER__))

#ifndef RFE_NO_SHORT_MACROS
#define SUITE_SET_UP RFE_SUITE_SET_UP
#define SUITE_TEAR_DOWN RFE_SUITE_TEAR_DOWN
#endif
