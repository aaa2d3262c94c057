// A suite of one failing test whose stack trace passes through routines of this file, one
// of them inlined, for tests/debug_files_test.py: built with its debug data in the
// executable, in a separate debug file, in split units and in a package, the trace must
// read the same.
#include "run_front_end/checks.h"
#include "run_front_end/test_registration.h"

namespace {

[[gnu::noinline]] void check_total(int total) {
    CHECK(total == 3);
    asm volatile("");  // no tail call: each routine keeps its frame
}

[[gnu::always_inline]] inline void add_and_check(int item) {
    check_total(item + 1);
    asm volatile("");
}

[[gnu::noinline]] void sum_items(int item) {
    add_and_check(item);
    asm volatile("");
}

}  // namespace

TEST(probe_fails_two_routines_down) {
    sum_items(1);
}
