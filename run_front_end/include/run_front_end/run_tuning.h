#pragma once

#include <chrono>

namespace run_front_end {

// Settings of a run that only the project's own fixture suites change.
struct RunTuning {
    // A launched test still running this long after its launch is reported as running long
    // (parallel mode only).
    std::chrono::milliseconds long_running_after{std::chrono::seconds(60)};
    // The running tests' threads are looked at this often for one the system ended without
    // a word (parallel mode only; a serial run joins each thread).
    std::chrono::milliseconds look_for_silent_ends_every{250};
};

}  // namespace run_front_end
