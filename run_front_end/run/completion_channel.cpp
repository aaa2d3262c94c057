/*
 * Hands test completions from sending threads to a receiver, oldest first, through a queue guarded
 * by one mutex. Both receive methods wait for an entry, one without limit, and call take_first
 * with the lock still held and the queue not empty, as it checks neither.
 */
#include "completion_channel.h"

namespace run_front_end {

void CompletionChannel::send(TestCompletion completion) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.push_back(std::move(completion));
    }
    arrived_.notify_one();
}

TestCompletion CompletionChannel::receive() {
    std::unique_lock<std::mutex> guard(lock_);
    arrived_.wait(guard, [&] { return !queue_.empty(); });
    return take_first();
}

std::optional<TestCompletion> CompletionChannel::receive_until(
    std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> guard(lock_);
    if (!arrived_.wait_until(guard, deadline, [&] { return !queue_.empty(); })) {
        return std::nullopt;
    }
    return take_first();
}

TestCompletion CompletionChannel::take_first() {
    TestCompletion completion = std::move(queue_.front());
    queue_.erase(queue_.begin());
    return completion;
}

}  // namespace run_front_end
