#pragma once

#include <string>

namespace run_front_end {

enum class StackTraceMode { Off, Trimmed, Complete };

// The process's mode, read from the backtrace variable the first time it is needed and
// kept for the rest of the process.
StackTraceMode stack_trace_mode();

// The mode a value of the backtrace variable selects (nothing = absent).
StackTraceMode stack_trace_mode_for(const std::string* value);

// The calling thread's stack as report text: "stack backtrace:" and the frame lines.
std::string render_stack_trace(StackTraceMode mode);

}  // namespace run_front_end
