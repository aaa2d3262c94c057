#pragma once

// Runs a test body in passes, as a test's worker does, for the section and value-choice tests.

#include <stdexcept>
#include <string>
#include <vector>

#include "section_passes.h"

namespace run_front_end {

// One line a pass: what the body wrote to it.
using PassLog = std::vector<std::string>;

// Runs `body(line)` in passes until the last (at most 50, so that a fault cannot loop), each
// pass on a fresh line; a std::runtime_error from the body ends its pass as a stop does.
template <typename Body>
PassLog run_passes(Body body) {
    SectionPasses passes;
    const this_thread::SectionPassesInUse in_use(passes);
    PassLog passes_log;
    bool another = true;
    while (another && passes_log.size() < 50) {
        std::string line;
        bool by_exception = false;
        try {
            body(line);
        } catch (const std::runtime_error&) {
            by_exception = true;
        }
        passes_log.push_back(line);
        another = passes.next_pass(by_exception);
    }
    return passes_log;
}

}  // namespace run_front_end
