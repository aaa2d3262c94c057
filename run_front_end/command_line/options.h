#pragma once

// The command line: the option table, the reading of arguments, the help text, and the
// derivation of one RunOptions from the arguments and the environment, done once at entry.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "environment.h"
#include "io_status.h"
#include "output_sink.h"
#include "run_options.h"

namespace run_front_end {

// The help was requested and written; `write_status` tells whether writing it succeeded.
struct HelpShown {
    IoStatus write_status;
};

// A rejected command line: the text goes after "error: " on standard error.
struct ParseError {
    std::string text;
};

using ParseOutcome = std::variant<RunOptions, HelpShown, ParseError>;

// Reads the whole argument vector (element 0 names the program) together with the
// environment. Help goes to `out`; so does the deprecation warning of --logfile, without a
// line end. A malformed shuffle-seed or time-threshold variable stops the calling thread
// with a failure report instead of returning.
ParseOutcome parse_options(const std::vector<std::string>& arguments, const Environment& env,
                           OutputSink& out);

}  // namespace run_front_end
