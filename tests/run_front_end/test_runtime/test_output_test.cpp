/*
 * Checks that text printed through print, eprint and the standard streams ends up in the capture
 * buffer of the thread that wrote it. The fixture installs the capture on the streams before each
 * test body, then a CaptureOnThisThread in the body gives the current thread its own buffer to
 * compare against. A plain std::thread sets up a separate buffer, while a TestThread writes into
 * the buffer of the thread that started it. Expected texts with a fixed order depend on joins or
 * an atomic flag, so those steps cannot be rearranged freely.
 */
#include "run_front_end/test_output.h"
#include "output_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "run_front_end/failure_stop.h"
#include "run_front_end/test_thread.h"
#include "thread_context.h"

namespace run_front_end {
namespace {

// Gives the calling thread a fresh capture buffer for the lifetime of the object.
class CaptureOnThisThread {
  public:
    CaptureOnThisThread() : previous_(this_thread::set_capture(buffer_)) {}
    // Puts back whatever the thread had before, so nested objects must end in reverse order and on
    // the thread that created them.
    ~CaptureOnThisThread() { this_thread::set_capture(previous_); }
    CaptureOnThisThread(const CaptureOnThisThread&) = delete;
    CaptureOnThisThread& operator=(const CaptureOnThisThread&) = delete;

    std::string contents() const { return buffer_->contents(); }

  private:
    // Must stay declared before previous_: members are initialised in declaration order, and the
    // initialiser of previous_ already passes buffer_ to set_capture.
    std::shared_ptr<CaptureBuffer> buffer_ = std::make_shared<CaptureBuffer>();
    std::shared_ptr<CaptureBuffer> previous_;
};

// Routes the standard streams through the capture rule for one test and puts the original
// stream buffers back afterwards.
class TestOutput : public ::testing::Test {
  protected:
    void SetUp() override { install_output_capture(); }
    void TearDown() override {
        std::cout.rdbuf(cout_);
        std::cerr.rdbuf(cerr_);
        std::clog.rdbuf(clog_);
    }

  private:
    // These initialisers run when the fixture is constructed, before SetUp, so they hold the
    // stream buffers from before the capture was installed.
    std::streambuf* cout_ = std::cout.rdbuf();
    std::streambuf* cerr_ = std::cerr.rdbuf();
    std::streambuf* clog_ = std::clog.rdbuf();
};

TEST_F(TestOutput, EveryWayOfPrintingLandsInTheBufferInWriteOrder) {
    CaptureOnThisThread capture;
    print("print;");
    eprint("eprint;");
    std::cout << "cout " << 42 << ';';
    std::cerr << "cerr;";
    std::clog << "clog;" << std::endl;
    std::cout.put('x');
    std::cout << std::flush;
    // The explicit length 5 covers 0xff, a zero byte and "raw"; a write that stopped at the zero
    // byte would lose the rest.
    std::cerr.write("\xff\x00raw", 5);
    print("\n");
    const char expected[] = "print;eprint;cout 42;cerr;clog;\nx\xff\0raw\n";
    // Subtracting 1 drops only the literal's own terminator and keeps the zero byte in the middle.
    EXPECT_EQ(capture.contents(), std::string(expected, sizeof expected - 1));
}

TEST_F(TestOutput, EachThreadWritesToItsOwnBuffer) {
    CaptureOnThisThread mine;
    std::string other_contents;
    std::thread other([&other_contents] {
        {
            CaptureOnThisThread theirs;
            std::cout << "theirs";
            other_contents = theirs.contents();
        }
    });
    // The join must come before other_contents is read below, since the other thread writes it
    // without a lock.
    other.join();
    std::cout << "mine";
    EXPECT_EQ(mine.contents(), "mine");
    EXPECT_EQ(other_contents, "theirs");
}

TEST_F(TestOutput, TestThreadsShareTheBufferOfTheThreadThatStartsThem) {
    CaptureOnThisThread capture;
    print("before;");
    TestThread child([] {
        std::cout << "child;";
        TestThread grandchild([] { eprint("grandchild;"); });
        // Joining here fixes the order: "grandchild;" is in the buffer before "child again;" is
        // written.
        EXPECT_TRUE(grandchild.join());
        std::cerr << "child again;";
    });
    EXPECT_TRUE(child.join());
    print("after");
    EXPECT_EQ(capture.contents(), "before;child;grandchild;child again;after");
}

TEST_F(TestOutput, WritesFromSeveralThreadsStayWhole) {
    CaptureOnThisThread capture;
    constexpr int kLines = 300;
    const auto write_lines = [](char tag) {
        // Each line goes out in a single print call, newline included, so a split line could only
        // come from interleaving within a call.
        for (int i = 0; i < kLines; ++i)
            print(std::string(1, tag) + std::to_string(i) + " is one whole line\n");
    };
    TestThread first([&] { write_lines('a'); });
    TestThread second([&] { write_lines('b'); });
    write_lines('c');
    EXPECT_TRUE(first.join());
    EXPECT_TRUE(second.join());

    std::multiset<std::string> lines;
    std::istringstream text(capture.contents());
    for (std::string line; std::getline(text, line);)
        lines.insert(line);
    // Three writers of 300 lines give 900. With that total, finding each expected line exactly
    // once also rules out stray or broken lines.
    ASSERT_EQ(lines.size(), 3U * kLines);
    for (const char tag : {'a', 'b', 'c'}) {
        for (int i = 0; i < kLines; ++i) {
            EXPECT_EQ(lines.count(std::string(1, tag) + std::to_string(i) + " is one whole line"),
                      1U);
        }
    }
}

TEST_F(TestOutput, FailureInATestThreadIsReportedIntoTheBufferAndSeenByJoin) {
    CaptureOnThisThread capture;
    TestThread failing([] {
        print("about to fail\n");
        raise_failure("the helper gave up", SourceLocation{"tests\\helper.cpp", 7, 3});
    });
    EXPECT_FALSE(failing.join());

    const std::string contents = capture.contents();
    // rfind with position 0 matches only at the very start, so this is a prefix test. The number
    // or text after the bracket is left unchecked.
    EXPECT_EQ(contents.rfind("about to fail\n\nthread '<unnamed>' (", 0), 0U) << contents;
    EXPECT_NE(contents.find(") panicked at tests\\helper.cpp:7:3:\nthe helper gave up\n"),
              std::string::npos)
        << contents;

    // The starting thread goes on as before.
    print("still here");
    // The earlier snapshot's length marks where new text begins, so only output written after the
    // failure is compared.
    EXPECT_EQ(capture.contents().substr(contents.size()), "still here");
}

TEST_F(TestOutput, TestThreadsCanBeMovedOntoRunningOnesAndJoinedWhenMovedFrom) {
    CaptureOnThisThread capture;
    std::atomic<bool> release{false};
    TestThread first([&] {
        // Holds this thread until release is set, so an assignment that waited for it would hang
        // the test.
        while (!release)
            std::this_thread::yield();
        print("first;");
    });
    TestThread second([] { print("second;"); });
    // The running first thread is left to finish on its own; the object takes the second.
    first = std::move(second);
    // Waits for the second closure while the first is still held back, which is what makes
    // "second;first;" the only possible order.
    EXPECT_TRUE(first.join());
    EXPECT_TRUE(second.join());  // moved from: nothing to wait for
    release = true;
    TestThread moved(std::move(first));
    EXPECT_TRUE(moved.join());
    EXPECT_TRUE(first.join());
    // The released thread still writes into the buffer it shared; wait until it has.
    while (capture.contents().find("first;") == std::string::npos)
        std::this_thread::yield();
    EXPECT_EQ(capture.contents(), "second;first;");
}

}  // namespace
}  // namespace run_front_end
