// The main of `run_front_end::googletest_main`, as GoogleTest's gtest_main has it.

#include "gtest/gtest.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
