#pragma once

// A terminal description in the compiled terminfo format: the reader of its standard
// sections (names, booleans, numbers, strings) and lookup by standard capability name.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace run_front_end {

class TerminalDescription {
  public:
    // The names of the names section, in order (the last one is usually a long name).
    std::vector<std::string> names;

    // Capabilities by standard name. An unknown name, or a capability the description
    // lacks (absent or cancelled), reads as false / nothing.
    bool boolean_capability(std::string_view name) const;
    std::optional<std::int32_t> numeric_capability(std::string_view name) const;
    std::optional<std::string_view> string_capability(std::string_view name) const;

    // Setting by standard name; an unknown name changes nothing and returns false.
    bool set_boolean(std::string_view name, bool value);
    bool set_number(std::string_view name, std::optional<std::int32_t> value);
    bool set_string(std::string_view name, std::optional<std::string> value);

    // The sections as stored, by position (they may be longer than the standard lists).
    std::vector<bool> booleans;
    std::vector<std::optional<std::int32_t>> numbers;
    std::vector<std::optional<std::string>> strings;
};

// Reads the standard sections of a compiled description: the legacy layout (magic 0432
// octal, 16-bit numbers) or the extended-number layout (magic 01036 octal, 32-bit
// numbers). Whatever follows the string table (the extended capabilities) is not read.
// Bytes that do not follow the layout (truncated sections, a bad magic number, a negative
// size, a value or offset out of range, a string without its terminating NUL) give
// nothing; no byte outside `bytes` is ever read.
std::optional<TerminalDescription> parse_terminfo(std::string_view bytes);

// Reads and parses the file at `path`; nothing when it cannot be read or parsed.
std::optional<TerminalDescription> read_terminfo_file(const std::filesystem::path& path);

// The most bytes the standard sections can occupy (every count at its largest).
inline constexpr std::size_t kMaxStandardSectionsSize = 12 + 32767 * 9 + 1;

}  // namespace run_front_end
