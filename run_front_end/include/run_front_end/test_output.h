#pragma once

#include <string_view>

namespace run_front_end {

// Output of tests. While a thread has a capture buffer, everything it writes here or to
// std::cout, std::cerr and std::clog goes into that buffer; otherwise it reaches the
// process's standard output or standard error at once, byte for byte.
void print(std::string_view text);
void eprint(std::string_view text);

}  // namespace run_front_end
