/*
 * Checks a channel that carries test completions from sending threads to one receiver: nothing is
 * lost or doubled, each sender's order holds, and a deadline limits only the waiting, not the
 * taking of what has already arrived. The helper derives the captured output from the test id, so
 * the receiver can tell from a single completion whether its fields belong together. Each test
 * builds its own channel, so no state passes from one test to the next.
 */
#include "completion_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace run_front_end {
namespace {

using Clock = std::chrono::steady_clock;

TestCompletion completion_of(std::size_t test_id) {
    TestCompletion completion;
    completion.test_id = test_id;
    completion.captured_output = "output of " + std::to_string(test_id);
    return completion;
}

TEST(CompletionChannel, ManySendersOneReceiverGetsEveryCompletionOnce) {
    constexpr std::size_t kSenders = 8;
    constexpr std::size_t kPerSender = 250;
    CompletionChannel channel;
    std::vector<std::thread> senders;
    for (std::size_t sender = 0; sender < kSenders; ++sender) {
        senders.emplace_back([&channel, sender] {
            // Each sender owns a block of 250 ids: sender 3 sends 750 to 999, so id / 250 gives
            // back the sender and no two senders share an id.
            for (std::size_t i = 0; i < kPerSender; ++i)
                channel.send(completion_of(sender * kPerSender + i));
        });
    }
    std::vector<int> seen(kSenders * kPerSender, 0);
    std::vector<std::size_t> last_of_sender(kSenders, 0);
    // Id 0 is a real id, so a zero in last_of_sender cannot mean "nothing received yet"; this flag
    // does.
    std::vector<bool> any_of_sender(kSenders, false);
    // The receiver takes 8 * 250 = 2000 completions without joining the senders first, so sending
    // and receiving can overlap.
    for (std::size_t received = 0; received < seen.size(); ++received) {
        const TestCompletion completion = channel.receive();
        ASSERT_LT(completion.test_id, seen.size());
        EXPECT_EQ(completion.captured_output, "output of " + std::to_string(completion.test_id));
        ++seen[completion.test_id];
        // One sender's completions keep their order.
        const std::size_t sender = completion.test_id / kPerSender;
        if (any_of_sender[sender]) {
            EXPECT_GT(completion.test_id, last_of_sender[sender]);
        }
        any_of_sender[sender] = true;
        last_of_sender[sender] = completion.test_id;
    }
    for (std::thread& sender : senders)
        sender.join();
    for (std::size_t id = 0; id < seen.size(); ++id)
        EXPECT_EQ(seen[id], 1) << "test id " << id;
    // Nothing is left over.
    EXPECT_FALSE(channel.receive_until(Clock::now()).has_value());
}

TEST(CompletionChannel, ReceiveUntilReturnsNothingWhenNothingWasSent) {
    CompletionChannel channel;
    EXPECT_FALSE(channel.receive_until(Clock::now()).has_value());
    // A deadline long past must give the same empty result as one just reached.
    EXPECT_FALSE(channel.receive_until(Clock::now() - std::chrono::hours(1)).has_value());
    EXPECT_FALSE(channel.receive_until(Clock::now() + std::chrono::milliseconds(20)).has_value());
}

TEST(CompletionChannel, ReceiveUntilTakesWhatIsAlreadyThereEvenPastTheDeadline) {
    CompletionChannel channel;
    channel.send(completion_of(1));
    channel.send(completion_of(2));
    const std::optional<TestCompletion> first =
        channel.receive_until(Clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->test_id, 1U);
    EXPECT_EQ(channel.receive().test_id, 2U);
}

TEST(CompletionChannel, ReceiveUntilReturnsACompletionThatArrivesWhileWaiting) {
    CompletionChannel channel;
    std::thread sender([&channel] {
        // The pause makes it likely that the receiver is already waiting when completion 7 is
        // sent; the expectations hold either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        channel.send(completion_of(7));
    });
    // The deadline lies far away: the wait ends with the completion, not with the deadline.
    const std::optional<TestCompletion> received =
        channel.receive_until(Clock::now() + std::chrono::hours(1));
    sender.join();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->test_id, 7U);
}

}  // namespace
}  // namespace run_front_end
