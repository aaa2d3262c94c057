// The peer of the benchmark: the same generated suites as a GoogleTest program.
//
//   gtest_peer trivial|sleep TESTS [GoogleTest arguments]
//
// registers TESTS tests that return at once ("trivial") or sleep 10 ms ("sleep") and runs
// them the way a GoogleTest program does (or lists them, with --gtest_list_tests).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

class TrivialTest : public ::testing::Test {
  public:
    void TestBody() override {}
};

class SleepingTest : public ::testing::Test {
  public:
    void TestBody() override { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "trivial") != 0 && std::strcmp(argv[1], "sleep") != 0)) {
        std::fprintf(stderr, "usage: %s trivial|sleep TESTS [GoogleTest arguments]\n", argv[0]);
        return 2;
    }
    const bool sleeping = std::strcmp(argv[1], "sleep") == 0;
    const auto count = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
    for (std::size_t index = 0; index < count; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "bench_test_%06zu", index);
        if (sleeping) {
            ::testing::RegisterTest("Bench", name, nullptr, nullptr, __FILE__, __LINE__,
                                    []() -> ::testing::Test* { return new SleepingTest; });
        } else {
            ::testing::RegisterTest("Bench", name, nullptr, nullptr, __FILE__, __LINE__,
                                    []() -> ::testing::Test* { return new TrivialTest; });
        }
    }
    // GoogleTest reads its own arguments; the suite kind and count go first.
    argv[2] = argv[0];
    int gtest_argc = argc - 2;
    ::testing::InitGoogleTest(&gtest_argc, argv + 2);
    return RUN_ALL_TESTS();
}
