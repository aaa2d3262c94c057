#pragma once

#include <string_view>

namespace run_front_end {

// Output of tests. While a thread has a capture buffer, everything it writes here or to
// std::cout, std::cerr and std::clog goes into that buffer; otherwise it reaches the
// process's standard output or standard error at once, byte for byte.
void print(std::string_view text);
void eprint(std::string_view text);

// Routes std::cout, std::cerr and std::clog through the rule above. Called once, on the
// main thread, before any test runs.
void install_output_capture();

// Writes the calling thread's captured output so far to standard output and stops
// capturing it (used before the process ends abruptly, so the output is not lost).
void flush_captured_output_to_stdout();

}  // namespace run_front_end
