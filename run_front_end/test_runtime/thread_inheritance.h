#pragma once

namespace run_front_end {

// Makes every thread that a test starts (std::thread, std::jthread, std::async, TestThread)
// part of that test until it has ended, the destructors of its thread_local objects included:
// it shares the test's capture buffer, and a failure stop or any other exception that leaves
// its function is reported as that thread's failure (in the test's captured output) and ends
// only that thread. Threads started outside any test are left as they are. Called once at
// start-up, before any test runs.
void install_thread_inheritance();

// Reports the exception being handled, which has left the function of a thread that works
// for a test, as that thread's failure. A failure stop is already reported. Call it inside a
// catch block.
void report_escaped_thread_exception();

}  // namespace run_front_end
