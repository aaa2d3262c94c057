#pragma once

// Routines that capture the stack from inside two levels of inlined code, compiled once with
// DWARF 4 and once with DWARF 5 debug data (inline_chain_dwarf4.cpp, inline_chain_dwarf5.cpp):
//   outer() calls middle() (inlined), which calls innermost() (inlined), which calls
//   capture() (never inlined), which captures the stack.

#include <cstdint>
#include <vector>

#include "platform.h"

// The lines of the calls, as the routines record them when they run.
struct InlineChainLines {
    std::uint32_t in_innermost = 0;  // the call of capture()
    std::uint32_t in_middle = 0;     // the call of innermost()
    std::uint32_t in_outer = 0;      // the call of middle()
};

namespace inline_chain_dwarf4 {
extern InlineChainLines lines;
std::vector<run_front_end::platform::StackFrame> outer();
}  // namespace inline_chain_dwarf4

namespace inline_chain_dwarf5 {
extern InlineChainLines lines;
std::vector<run_front_end::platform::StackFrame> outer();
}  // namespace inline_chain_dwarf5
