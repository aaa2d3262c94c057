#pragma once

// Directories for the files a test makes.

#include <filesystem>

namespace run_front_end {

// A directory of the running test's own, made on the first call from the test's thread or a
// thread it started: under the test engine's TEST_TMPDIR when the run has one, else under the
// system's temporary directory. It is removed after the test when the test passed, and kept
// when it failed, for a look at what it holds. Called outside a test: a directory of the
// process's own under the system's temporary directory, kept. Throws
// std::filesystem::filesystem_error when the directory cannot be made.
std::filesystem::path test_temp_dir();

// Where a test engine keeps the files a test leaves for the user (the run's
// TEST_UNDECLARED_OUTPUTS_DIR); an empty path when there is none, or outside a test.
std::filesystem::path undeclared_outputs_dir();

}  // namespace run_front_end
