// Source positions and inline chains as the stack capture finds them in the test program's
// own debug data, for DWARF 4 and DWARF 5 alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inline_chain_fixture.h"
#include "platform.h"
#include "source_positions.h"

namespace run_front_end::platform {
namespace {

constexpr const char* kFixtureFile = "tests/run_front_end/debug_info/inline_chain_fixture.inc";

struct Version {
    const char* name;
    std::vector<StackFrame> (*outer)();
    const InlineChainLines* lines;
};

class InlineChain : public testing::TestWithParam<Version> {};

TEST_P(InlineChain, GivesAFrameToEachInlinedRoutineAtItsOwnLine) {
    const Version& version = GetParam();
    const std::vector<StackFrame> frames = version.outer();
    const std::string space = version.name;
    ASSERT_GE(frames.size(), 5u);
    // capture_stack, capture(), then innermost() and middle() inlined into outer().
    EXPECT_TRUE(frames[1].symbol.starts_with(space + "::(anonymous namespace)::capture"))
        << frames[1].symbol;
    EXPECT_FALSE(frames[1].inlined);

    const struct {
        std::size_t index;
        std::string routine;
        std::uint32_t line;
        std::uint32_t call_end;  // the column of the call's closing parenthesis
        bool inlined;
    } expected[] = {
        {2, space + "::(anonymous namespace)::innermost", version.lines->in_innermost, 29, true},
        {3, space + "::(anonymous namespace)::middle", version.lines->in_middle, 31, true},
        {4, space + "::outer", version.lines->in_outer, 28, false},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.routine);
        const StackFrame& frame = frames[e.index];
        EXPECT_TRUE(frame.symbol.starts_with(e.routine)) << frame.symbol;
        EXPECT_EQ(frame.file, kFixtureFile);
        EXPECT_EQ(frame.line, e.line);
        // Each call begins in column 21; compilers place it at its name or its parentheses.
        EXPECT_GE(frame.column, 21u);
        EXPECT_LE(frame.column, e.call_end);
        EXPECT_EQ(frame.inlined, e.inlined);
        // The inlined routines stand at the return address into outer().
        EXPECT_EQ(frame.address, frames[4].address);
    }
    EXPECT_NE(frames[4].routine, 0u);
    EXPECT_EQ(frames[2].routine, 0u);
}

INSTANTIATE_TEST_SUITE_P(DwarfVersions, InlineChain,
                         testing::Values(Version{"inline_chain_dwarf4", &inline_chain_dwarf4::outer,
                                                 &inline_chain_dwarf4::lines},
                                         Version{"inline_chain_dwarf5", &inline_chain_dwarf5::outer,
                                                 &inline_chain_dwarf5::lines}),
                         [](const testing::TestParamInfo<Version>& param) {
                             return std::string(param.param.name);
                         });

TEST(RoutineName, LeavesOutTheCompilersCloneSuffixes) {
    const struct {
        const char* symbol;
        const char* name;
    } cases[] = {
        {"_ZN12_GLOBAL__N_11fEv.cold", "(anonymous namespace)::f()"},
        {"_ZN12_GLOBAL__N_11fEv.isra.0", "(anonymous namespace)::f()"},
        {"_ZN12_GLOBAL__N_11fEv.constprop.0.isra.0", "(anonymous namespace)::f()"},
        {"_ZN12_GLOBAL__N_11fEv", "(anonymous namespace)::f()"},
        {"_ZNSt6vectorIiSaIiEEixEm",
         "std::vector<int, std::allocator<int> >::operator[](unsigned long)"},
        {"plain_c_routine", "plain_c_routine"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(routine_name(c.symbol), c.name) << c.symbol;
}

}  // namespace
}  // namespace run_front_end::platform
