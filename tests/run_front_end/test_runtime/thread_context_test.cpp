#include "thread_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "run_front_end/test_output.h"

namespace run_front_end {
namespace {

// A test declared at `path`:`line`:5 whose output goes to `buffer`.
std::shared_ptr<TestRecord> record_of(std::string_view name, std::string_view path,
                                      std::uint32_t line, std::shared_ptr<CaptureBuffer> buffer,
                                      std::shared_ptr<std::atomic<bool>> late = nullptr) {
    TestDescriptor test;
    test.name = name;
    test.source_path = path;
    test.start_line = line;
    test.start_col = 5;
    return std::make_shared<TestRecord>(test, 0, std::move(buffer), std::move(late));
}

// Output of many blocks comes back whole and in order, once: what is appended after it was
// taken starts anew.
TEST(CaptureBuffer, TakesEverythingInOrderAndStartsAnew) {
    CaptureBuffer buffer;
    std::string expected;
    for (std::size_t index = 0; expected.size() < 5 * (std::size_t{1} << 20); ++index) {
        const std::string piece(index % 3 == 0 ? 700'001 : 13, static_cast<char>('a' + index % 26));
        buffer.append(piece);
        expected += piece;
    }
    EXPECT_TRUE(buffer.contents() == expected);
    std::string blocks;
    buffer.for_each_block([&](std::string_view block) { blocks += block; });
    EXPECT_TRUE(blocks == expected);
    EXPECT_TRUE(buffer.take() == expected);
    EXPECT_EQ(buffer.take(), "");
    buffer.append("later");
    EXPECT_EQ(buffer.take(), "later");
}

TEST(WorkerState, IsTheThreadsOwnWhileInUseAndTheEarlierStateComesBackAfter) {
    const auto earlier_buffer = std::make_shared<CaptureBuffer>();
    const auto previous = this_thread::set_capture(earlier_buffer);
    const auto worker_buffer = std::make_shared<CaptureBuffer>();
    this_thread::WorkerState worker(
        "suite::refreshes", record_of("suite::refreshes", "tests\\suite.cpp", 12, worker_buffer));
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
    this_thread::WorkerState worker(std::nullopt, record_of("x", "tests\\x.cpp", 1, buffer));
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

// A failure of a thread the test started counts for the test until the worker hands the
// result over; after that it is a late failure of the run.
TEST(TestRecord, HelperFailuresFailTheTestUntilItsResultIsHandedOver) {
    const auto late = std::make_shared<std::atomic<bool>>(false);
    const auto test = record_of("t", "tests\\x.cpp", 1, nullptr, late);
    EXPECT_TRUE(test->note_helper_failure("first"));
    EXPECT_TRUE(test->note_helper_failure("second"));
    EXPECT_FALSE(test->handed_over());
    EXPECT_EQ(test->hand_over(), std::optional<std::string>("first"));
    EXPECT_TRUE(test->handed_over());
    EXPECT_FALSE(late->load());
    EXPECT_FALSE(test->note_helper_failure("too late"));
    EXPECT_TRUE(late->load());
}

}  // namespace
}  // namespace run_front_end
