/*
 * Counts the failure stops alive on each thread through their constructors and destructors, so
 * that a stop still unwinding can be noticed.
 */
#include "thrown_stop.h"

#include <exception>
#include <utility>

namespace run_front_end {
namespace {

// How many stops this thread threw that still exist.
thread_local int t_stops_in_flight = 0;

}  // namespace

ThrownStop::ThrownStop(FailureStop stop)
    : FailureStop(std::move(stop)), owner_(&t_stops_in_flight) {
    ++t_stops_in_flight;
}

// The copy counts for the thread that makes it, whichever thread threw the original.
ThrownStop::ThrownStop(const ThrownStop& other) : FailureStop(other), owner_(&t_stops_in_flight) {
    ++t_stops_in_flight;
}

ThrownStop::~ThrownStop() {
    if (owner_ == &t_stops_in_flight)
        --t_stops_in_flight;
}

bool another_stop_travels() {
    return t_stops_in_flight > 0 && std::uncaught_exceptions() > 0;
}

}  // namespace run_front_end
