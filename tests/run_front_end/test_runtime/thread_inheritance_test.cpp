/*
 * Starts threads inside and outside a test's context and checks what they take over from the
 * thread that started them. A WorkingForATest object puts a worker state in use on the calling
 * thread; threads started after that print into its buffer, and an exception that leaves one of
 * them is printed there and noted in its record. The tests join each thread before they read the
 * buffer or hand the record over, which also fixes the order of the output. The last test checks
 * separately how the text of a thrown value is obtained.
 */
#include "thread_inheritance.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "exception_names.h"
#include "run_front_end/failure_stop.h"
#include "run_front_end/test_output.h"
#include "thread_context.h"

namespace run_front_end {
namespace {

// The calling thread works for a test declared at tests\x.cpp:7:3, with a fresh capture
// buffer, for the lifetime of the object.
class WorkingForATest {
  public:
    // Runs once per object, and a test below calls it too, so installing has to bear repetition
    // within one process.
    WorkingForATest() { install_thread_inheritance(); }
    WorkingForATest(const WorkingForATest&) = delete;
    WorkingForATest& operator=(const WorkingForATest&) = delete;

    std::string contents() const { return buffer_->contents(); }
    // What the worker would learn of the test's threads when handing its result over.
    std::optional<std::string> hand_over() { return record_->hand_over(); }

  private:
    static TestDescriptor declared() {
        TestDescriptor test;
        test.name = "x";
        test.source_path = "tests\\x.cpp";
        test.start_line = 7;
        test.start_col = 3;
        return test;
    }

    // The order of these four members matters: each is built from the one before it. Destruction
    // runs backwards, so the state goes out of use before the state, the record and the buffer are
    // released.
    std::shared_ptr<CaptureBuffer> buffer_ = std::make_shared<CaptureBuffer>();
    std::shared_ptr<TestRecord> record_ =
        std::make_shared<TestRecord>(declared(), 0, buffer_, nullptr);
    this_thread::WorkerState state_{std::nullopt, record_};
    this_thread::WorkerStateInUse in_use_{state_};
};

TEST(ThreadInheritance, ThreadsStartedForATestShareItsBufferAndItsTest) {
    WorkingForATest test;
    std::thread([] {
        print("std::thread;");
        EXPECT_EQ(this_thread::test_location()->line, 7u);
        // Started by a thread that itself merely inherited the test, so this checks that the
        // inheritance is passed on.
        std::thread([] { print("grandchild;"); }).join();
    }).join();
    std::jthread([] { print("jthread;"); }).join();
    // get() waits for the task, so its output is in the buffer before the contents are compared.
    std::async(std::launch::async, [] { print("async;"); }).get();
    EXPECT_EQ(test.contents(), "std::thread;grandchild;jthread;async;");
}

TEST(ThreadInheritance, AnExceptionLeavingSuchAThreadIsItsReportedFailure) {
    WorkingForATest test;
    // An exception that leaves a plain std::thread's function ends the process through
    // std::terminate; here it has to be caught on the way out for the test to go on. Joining
    // before the next thread starts makes this failure the first one noted.
    std::thread([] { throw std::runtime_error("lost the connection"); }).join();
    std::thread([] { throw 42; }).join();
    const std::string output = test.contents();
    EXPECT_NE(output.find("thread '<unnamed>' ("), std::string::npos) << output;
    EXPECT_NE(output.find(") panicked at tests\\x.cpp:7:3:\nlost the connection\n"),
              std::string::npos)
        << output;
    // The int 42 carries no text, so the report has the fixed message in its place.
    EXPECT_NE(output.find(") panicked at tests\\x.cpp:7:3:\n" + std::string(kNonTextMessage)),
              std::string::npos)
        << output;
    // The first of them fails the test.
    EXPECT_EQ(test.hand_over(), std::optional<std::string>("lost the connection"));
}

TEST(ThreadInheritance, ThreadsOutsideAnyTestStartAsTheyWould) {
    install_thread_inheritance();
    // Both flags start with the value that fails the test, so the checks pass only if the thread
    // has run and cleared them.
    bool has_test = true;
    bool has_capture = true;
    std::thread([&] {
        has_test = this_thread::test_location().has_value();
        has_capture = this_thread::capture() != nullptr;
    }).join();
    EXPECT_FALSE(has_test);
    EXPECT_FALSE(has_capture);
}

TEST(CurrentExceptionText, TextOfEveryKindOfThrownText) {
    // Not const, so that a plain char* can be thrown, and static, so that the lambda can use it
    // without a capture.
    static char writable[] = "char pointer";
    const auto text_of = [](auto&& throw_it) -> std::optional<std::string> {
        try {
            throw_it();
        } catch (...) {
            // Has to be called inside the handler, since the exception stops being the current one
            // when the handler ends.
            return current_exception_text();
        }
        return "nothing thrown";
    };
    EXPECT_EQ(text_of([] { throw std::runtime_error("what"); }), "what");
    EXPECT_EQ(text_of([] { throw std::string("std::string"); }), "std::string");
    EXPECT_EQ(text_of([] { throw std::string_view("string_view"); }), "string_view");
    EXPECT_EQ(text_of([] { throw "literal"; }), "literal");
    EXPECT_EQ(text_of([] { throw static_cast<char*>(writable); }), "char pointer");
    // A null pointer counts as text and gives an empty string, unlike 42 below, which gives no
    // text.
    EXPECT_EQ(text_of([] { throw static_cast<const char*>(nullptr); }), "");
    EXPECT_EQ(text_of([] { throw 42; }), std::nullopt);
    EXPECT_EQ(text_of([] { throw std::vector<std::string>{"not", "text"}; }), std::nullopt);
}

}  // namespace
}  // namespace run_front_end
