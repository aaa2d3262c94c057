#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "run_records.h"

namespace run_front_end {

// Carries completions from the workers (many senders) to the run thread (one receiver).
// Unbounded; sending never fails, also after the receiver stopped listening.
class CompletionChannel {
  public:
    // Room for `in_flight` completions at once is made up front, so that sending allocates
    // nothing while no more are waiting than that.
    explicit CompletionChannel(std::size_t in_flight = 0) { queue_.reserve(in_flight); }

    void send(TestCompletion completion);
    // Blocks until a completion arrives.
    TestCompletion receive();
    // Blocks until a completion arrives or `deadline` passes.
    std::optional<TestCompletion> receive_until(std::chrono::steady_clock::time_point deadline);

  private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<TestCompletion> queue_;  // in arrival order; never more than a few

    TestCompletion take_first();
};

}  // namespace run_front_end
