#pragma once

#include <cstddef>

#include "environment.h"
#include "run_options.h"

namespace run_front_end {

// The number of tests run at once: --test-threads, else the thread-count variable (a bad
// value stops the calling thread with a failure report), else the processor count (at
// least 1).
std::size_t run_concurrency(const RunOptions& options, const Environment& env);

// The reserved stack size of worker threads from the stack-size variable (default 2 MiB,
// 0: the system's default). The run reads it once.
std::size_t worker_stack_size(const Environment& env);

}  // namespace run_front_end
