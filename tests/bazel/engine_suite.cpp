// A suite for running under a test engine that splits its tests over shards: tests that
// pass, fail with a message, crash, hang past the engine's time limit, and use the test's
// own temporary directory. tests/bazel/engine_test.py runs it through Bazel, one test at a
// time: the names put a crashing or hanging test after the other test of its shard (shard
// K of 4 runs the tests K, K + 4, ... in name order), so that every test has its result.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "run_front_end/checks.h"
#include "run_front_end/test_files.h"
#include "run_front_end/test_registration.h"

TEST(a_passes_plainly) {
    CHECK_EQ(2 + 2, 4);
}

TEST(b_fails_with_a_message) {
    CHECK_EQ(2 + 2, 5);
}

TEST(c_passes_again) {
    CHECK(true);
}

// Its directory lies under the one the engine gives, and takes files.
TEST(d_writes_in_its_temp_dir) {
    const std::filesystem::path own = run_front_end::test_temp_dir();
    const char* engine = std::getenv("TEST_TMPDIR");
    CHECK(engine != nullptr);
    CHECK_EQ(own.parent_path(), std::filesystem::path(engine));
    std::ofstream(own / "note.txt") << "written by the test";
    CHECK(std::filesystem::exists(own / "note.txt"));
}

TEST(e_crashes) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

TEST(f_passes_last) {
    CHECK(true);
}

TEST(g_hangs) {
    std::this_thread::sleep_for(std::chrono::minutes(10));
}

TEST(h_passes_at_the_end) {
    CHECK(true);
}
