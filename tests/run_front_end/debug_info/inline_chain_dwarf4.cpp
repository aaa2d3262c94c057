// The inline-chain fixture with DWARF 4 debug data (the build compiles this file so).
// clang-format off
#include "inline_chain_fixture.h"
#define INLINE_CHAIN_NAMESPACE inline_chain_dwarf4
#include "inline_chain_fixture.inc"
// clang-format on
