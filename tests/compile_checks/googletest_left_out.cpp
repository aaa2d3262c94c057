// A GoogleTest suite that uses a part the drop-in leaves out, chosen by a definition: each
// must fail to compile with one line that names it.

#if defined(GMOCK_HEADER)
#include <gmock/gmock.h>
#endif
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(EVENT_LISTENER)
class Printer : public ::testing::EmptyTestEventListener {};

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new Printer);
    return RUN_ALL_TESTS();
}
#endif

TEST(LeftOut, Uses) {
#if defined(DEATH_TEST)
    EXPECT_DEATH(std::abort(), "");
#endif
    EXPECT_TRUE(true);
}
