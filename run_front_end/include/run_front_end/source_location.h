#pragma once

#include <cstdint>
#include <source_location>
#include <string>

namespace run_front_end {

// The place of a call as the compiler reports it, taken by the checks as a default argument.
// It is std::source_location where the standard library offers it. Compilers whose standard
// library does not (clang before 15 with libstdc++ 12 lacks the builtin it is made of) get
// the same interface from the older per-value builtins, which report the place of the
// outermost call just as the standard type does.
#if defined(__cpp_lib_source_location)
using SourcePlace = std::source_location;
#else
struct SourcePlace {
    static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                         const char* function = __builtin_FUNCTION(),
                                         std::uint_least32_t line = __builtin_LINE(),
                                         std::uint_least32_t column = __builtin_COLUMN()) noexcept {
        SourcePlace where;
        where.file_ = file;
        where.function_ = function;
        where.line_ = line;
        where.column_ = column;
        return where;
    }

    constexpr SourcePlace() noexcept = default;
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return column_; }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }

  private:
    const char* file_ = "";
    const char* function_ = "";
    std::uint_least32_t line_ = 0;
    std::uint_least32_t column_ = 0;
};
#endif

// The separator of the source paths that reports write: the system's own. A Windows program
// writes backslashes; elsewhere the compiler's slashes stay, so that a terminal or an editor
// can open the position.
#if defined(_WIN32)
inline constexpr char kSourcePathSeparator = '\\';
#else
inline constexpr char kSourcePathSeparator = '/';
#endif

// A character of a recorded source path as reports write it.
constexpr char reported_path_char(char recorded) {
    return recorded == '/' ? kSourcePathSeparator : recorded;
}

// Where a check stands in the source: the file as the build recorded it (relative to the
// project's root in the project's own builds) with the system's separators.
struct SourceLocation {
    std::string file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    static SourceLocation from(const SourcePlace& where);
    std::string to_text() const;  // "{file}:{line}:{column}", or "{file}:{line}" for column 0
};

}  // namespace run_front_end
