#pragma once

namespace run_front_end {

// Routes std::cout, std::cerr and std::clog through the capture rule of print and eprint
// (run_front_end/test_output.h). Called once, on the
// main thread, before any test runs.
void install_output_capture();

// Writes the calling thread's captured output so far to standard output and stops
// capturing it (used before the process ends abruptly, so the output is not lost).
void flush_captured_output_to_stdout();

}  // namespace run_front_end
