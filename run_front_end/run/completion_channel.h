#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "run_records.h"

namespace run_front_end {

// Carries completions from the workers (many senders) to the run thread (one receiver).
// Unbounded; sending never fails, also after the receiver stopped listening.
class CompletionChannel {
  public:
    void send(TestCompletion completion);
    // Blocks until a completion arrives.
    TestCompletion receive();
    // Blocks until a completion arrives or `deadline` passes.
    std::optional<TestCompletion> receive_until(std::chrono::steady_clock::time_point deadline);

  private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<TestCompletion> queue_;
};

}  // namespace run_front_end
