#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "environment.h"
#include "io_status.h"
#include "output_sink.h"
#include "run_options.h"

namespace run_front_end {

enum class OptionKind {
    Flag,             // no value, at most once
    Value,            // exactly one value, at most once
    RepeatableValue,  // one value per occurrence, any number of times
};

// One entry of the command-line option table.
struct OptionEntry {
    std::string_view short_name;  // one character, or empty
    std::string_view long_name;   // at least two characters, or empty
    OptionKind kind = OptionKind::Flag;
    std::string_view hint;  // empty for flags
    std::string description;
    bool listed = true;  // false: accepted, but left out of the help
};

// The option table in declaration (and help) order.
std::span<const OptionEntry> option_table();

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

// One row of the option listing, without a line end: the names and hint, then the
// description re-flowed into lines of at most 54 bytes from column 24 on. When no entry of
// the table has a short name, rows leave out the room for one.
std::string help_row(const OptionEntry& entry, bool table_has_short_names);

// The full help text: usage line, option listing and the explanations after it.
std::string help_text(std::string_view invocation_name);

// Writes help_text in one piece.
IoStatus print_help(std::string_view invocation_name, OutputSink& out);

}  // namespace run_front_end
