#pragma once

// What the checks of the calling thread's test have found so far, for HasFailure() and its
// kin. The runner of each test starts it afresh.

namespace testing::internal {

struct TestState {
    int fatal_failures = 0;
    int nonfatal_failures = 0;
    bool skipped = false;
};

TestState& thread_test_state();

}  // namespace testing::internal
