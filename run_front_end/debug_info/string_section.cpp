/*
 * Reads NUL-terminated texts out of a section by offset. at() scans the rest of the offset's own
 * block, and only when that holds no NUL asks the table that index_blocks() fills on first need.
 */
#include "string_section.h"

#include <algorithm>
#include <cstring>

namespace run_front_end::debug_info {

std::string_view StringSection::at(std::uint64_t offset) const {
    if (offset >= bytes_.size())
        return {};
    const auto* const data = bytes_.data();
    const std::size_t start = static_cast<std::size_t>(offset);
    const std::size_t block = start / kBlock;
    const std::size_t block_end = std::min(bytes_.size(), (block + 1) * kBlock);
    const void* nul = std::memchr(data + start, 0, block_end - start);
    if (nul == nullptr) {
        if (next_block_with_nul_.empty())
            index_blocks();
        // With 5000 bytes, offset 1500 is in block 1, so entry 2 is read. A next NUL at 4100 makes
        // it 4, and the length is 2600; without one it is 5, and 5 * 1024 lies past the end.
        const std::size_t next = next_block_with_nul_[block + 1];
        if (next * kBlock >= bytes_.size())
            return {};
        const std::size_t next_end = std::min(bytes_.size(), (next + 1) * kBlock);
        nul = std::memchr(data + next * kBlock, 0, next_end - next * kBlock);
    }
    const auto length =
        static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data) - start;
    return {reinterpret_cast<const char*>(data + start), length};
}

void StringSection::index_blocks() const {
    const std::size_t blocks = (bytes_.size() + kBlock - 1) / kBlock;
    next_block_with_nul_.assign(blocks + 1, static_cast<std::uint32_t>(blocks));
    // Going backwards, the entry after this one is already final when it is copied.
    for (std::size_t block = blocks; block-- > 0;) {
        const std::size_t begin = block * kBlock;
        const std::size_t end = std::min(bytes_.size(), begin + kBlock);
        const bool has_nul = std::memchr(bytes_.data() + begin, 0, end - begin) != nullptr;
        next_block_with_nul_[block] =
            has_nul ? static_cast<std::uint32_t>(block) : next_block_with_nul_[block + 1];
    }
}

}  // namespace run_front_end::debug_info
