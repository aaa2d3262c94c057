#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "option_table.h"

namespace run_front_end {

// What the arguments said, before any value is interpreted.
struct Occurrences {
    // One element per occurrence of each entry: its value, or empty for a flag.
    std::array<std::vector<std::string>, kEntryCount> values;
    std::vector<std::string> free_arguments;

    bool given(Entry entry) const { return !values[entry].empty(); }
    const std::string* value(Entry entry) const {
        return values[entry].empty() ? nullptr : &values[entry].front();
    }
};

// Reads the arguments after element 0 into `seen`, by the option table: long names after
// "--" (a value attached with "=" or in the next argument), clusters of one-character names
// after "-", free arguments, and everything after "--" as free arguments. Returns the error
// text of the first problem, if any; no entry but a repeatable one may be given twice.
std::optional<std::string> read_arguments(const std::vector<std::string>& arguments,
                                          std::span<const OptionEntry> table, Occurrences& seen);

}  // namespace run_front_end
