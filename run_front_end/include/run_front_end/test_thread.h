#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace run_front_end {

// A thread started by a test. It shares the capture buffer of the thread that starts it,
// so what it prints belongs to the test's output, and a failure stop inside it ends the
// thread (reported as the thread's failure) instead of the process. A thread that is
// never joined is left to finish on its own, also when another TestThread is moved onto
// its object.
class TestThread {
  public:
    explicit TestThread(std::function<void()> body);
    TestThread(TestThread&&) noexcept = default;
    TestThread& operator=(TestThread&& other) noexcept;
    ~TestThread();

    // Waits for the thread; true when it ended normally, false when it stopped with a
    // failure. An object without a thread (moved from, or joined before) has nothing to
    // wait for: true, unless its thread failed.
    bool join();

  private:
    std::thread thread_;
    std::shared_ptr<bool> failed_;
};

}  // namespace run_front_end
