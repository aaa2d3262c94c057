#pragma once

#include "run_front_end/failure_stop.h"

namespace run_front_end {

// The failure stop as raise_failure throws it: it counts itself among the calling thread's
// stops for as long as it exists, travelling or being caught. A copy destroyed on another
// thread (through an exception_ptr) leaves the count alone.
class ThrownStop : public FailureStop {
  public:
    explicit ThrownStop(FailureStop stop);
    ThrownStop(const ThrownStop& other);
    ThrownStop& operator=(const ThrownStop&) = delete;
    ~ThrownStop();

  private:
    const int* owner_;
};

// Whether another failure stop travels through the calling thread: one of its stops exists
// while the stack unwinds. A plain exception unwinding alone does not count.
bool another_stop_travels();

}  // namespace run_front_end
