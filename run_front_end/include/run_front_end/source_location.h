#pragma once

#include <cstdint>
#include <source_location>
#include <string>

namespace run_front_end {

// Where a check stands in the source, with the file relative to the project's root and
// backslash separators.
struct SourceLocation {
    std::string file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    static SourceLocation from(const std::source_location& where);
    std::string to_text() const;  // "{file}:{line}:{column}"
};

}  // namespace run_front_end
