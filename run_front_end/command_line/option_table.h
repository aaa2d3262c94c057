#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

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

// Positions in the option table, which is also the order of the help listing.
enum Entry : std::size_t {
    kIncludeIgnored,
    kIgnored,
    kForceRunInProcess,
    kExcludeShouldPanic,
    kTest,
    kBench,
    kList,
    kFailFast,
    kHelp,
    kLogfile,
    kNoCapture,
    kTestThreads,
    kSkip,
    kQuiet,
    kExact,
    kColor,
    kFormat,
    kShowOutput,
    kUnstable,
    kReportTime,
    kEnsureTime,
    kShuffle,
    kShuffleSeed,
    kNocaptureAlias,
    kEntryCount,
};

// The option table in declaration (and help) order: the entry of each Entry at its position.
std::span<const OptionEntry> option_table();

inline bool takes_value(const OptionEntry& entry) {
    return entry.kind != OptionKind::Flag;
}

}  // namespace run_front_end
