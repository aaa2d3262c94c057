#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "object_sections.h"
#include "string_section.h"

namespace run_front_end::debug_info {

// One row of a line program's matrix.
struct LineRow {
    std::uint64_t address = 0;
    std::uint32_t file = 0;
    std::uint32_t line = 0;
    std::uint32_t column = 0;  // 0 when unknown
};

// The line table of one unit (DWARF 2 to 5): the rows its program produces, grouped in
// address sequences, and its file names as paths the way the build recorded them (a
// directory and a name joined with "/", an absolute name alone).
class LineTable {
  public:
    // Runs the program at `offset` of .debug_line. `comp_dir` is directory 0 of programs
    // before DWARF 5 (which name it in their header themselves). Nothing when the header is
    // unusable; a program cut short keeps the sequences it completed.
    static std::optional<LineTable> read(const DebugSections& sections,
                                         const StringSections& strings, std::uint64_t offset,
                                         std::string_view comp_dir);

    // The row that covers `address`: the last row at or before it in the sequence that
    // holds it; null when no sequence does.
    const LineRow* find(std::uint64_t address) const;

    // The path of a file by its number in this program; empty when there is no such file.
    std::string_view file_name(std::uint64_t file) const;

    const std::vector<LineRow>& rows() const { return rows_; }

    // The bytes this table holds beside its own object.
    std::size_t memory_size() const;

  private:
    struct Sequence {
        std::uint64_t start = 0;
        std::uint64_t end = 0;  // the address after the last instruction
        std::size_t first_row = 0;
        std::size_t row_count = 0;
        std::uint64_t highest_end = 0;  // the highest end among this and earlier sequences
    };

    void add_sequence(std::size_t first_row, std::uint64_t end);
    void finish();

    std::vector<std::string> files_;
    std::vector<LineRow> rows_;
    std::vector<Sequence> sequences_;  // by start once read
};

}  // namespace run_front_end::debug_info
