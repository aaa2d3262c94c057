#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "byte_reader.h"

namespace run_front_end::debug_info {

// A section of NUL-terminated texts (.debug_str, .debug_line_str) read at offsets that the
// debug data names. A read costs at most two blocks' scan however long the text runs: the
// first read that finds no NUL in its own block indexes once which blocks hold one, so a
// damaged section without NULs is not scanned to its end for every text read from it.
class StringSection {
  public:
    StringSection() = default;
    explicit StringSection(Bytes bytes) : bytes_(bytes) {}

    // The text at `offset`, without its NUL; empty when the offset is out of the section or
    // no NUL ends the text.
    std::string_view at(std::uint64_t offset) const;

  private:
    static constexpr std::size_t kBlock = 1024;

    void index_blocks() const;

    Bytes bytes_;
    // For each block, the first block at or after it that holds a NUL (the block count when
    // none does), and one more entry for the end. Empty until a read needs it.
    mutable std::vector<std::uint32_t> next_block_with_nul_;
};

// The string sections that unit entries and line tables refer to.
struct StringSections {
    StringSection str;
    StringSection line_str;
};

}  // namespace run_front_end::debug_info
