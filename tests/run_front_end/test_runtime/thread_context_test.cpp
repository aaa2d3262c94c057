#include "thread_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "run_front_end/test_output.h"

namespace run_front_end {
namespace {

TEST(WorkerState, IsTheThreadsOwnWhileInUseAndTheEarlierStateComesBackAfter) {
    const auto earlier_buffer = std::make_shared<CaptureBuffer>();
    const auto previous = this_thread::set_capture(earlier_buffer);
    const auto worker_buffer = std::make_shared<CaptureBuffer>();
    this_thread::WorkerState worker("suite::refreshes", worker_buffer,
                                    SourceLocation{"tests\\suite.cpp", 12, 5});
    {
        this_thread::WorkerStateInUse in_use(worker);
        EXPECT_EQ(this_thread::name(), std::optional<std::string_view>("suite::refreshes"));
        EXPECT_EQ(this_thread::capture(), worker_buffer);
        ASSERT_TRUE(this_thread::test_location());
        EXPECT_EQ(this_thread::test_location()->to_text(), "tests\\suite.cpp:12:5");
        print("for the worker;");
    }
    print("for the earlier state;");
    EXPECT_EQ(this_thread::name(), std::nullopt);
    EXPECT_EQ(this_thread::capture(), earlier_buffer);
    EXPECT_FALSE(this_thread::test_location());
    EXPECT_EQ(worker_buffer->contents(), "for the worker;");
    EXPECT_EQ(earlier_buffer->contents(), "for the earlier state;");
    this_thread::set_capture(previous);
}

// A worker's state outlives its use on the worker thread, which may end first; the thread
// then has nothing of it left, and what it prints afterwards is not captured for the test.
TEST(WorkerState, OutlivesTheThreadThatUsedIt) {
    const auto buffer = std::make_shared<CaptureBuffer>();
    this_thread::WorkerState worker(std::nullopt, buffer, SourceLocation{"tests\\x.cpp", 1, 1});
    std::thread([&] {
        {
            this_thread::WorkerStateInUse in_use(worker);
            print("captured;");
        }
        EXPECT_EQ(this_thread::capture(), nullptr);
        EXPECT_FALSE(this_thread::test_location());
    }).join();
    EXPECT_EQ(buffer->contents(), "captured;");
}

}  // namespace
}  // namespace run_front_end
