#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace run_front_end::debug_info {

using Bytes = std::span<const std::uint8_t>;

// Reads little-endian fields out of untrusted bytes. A read that would pass the end reads
// zeros, leaves the reader at the end and marks it failed; callers check ok() once after a
// group of reads instead of after every field.
class ByteReader {
  public:
    ByteReader() = default;
    explicit ByteReader(Bytes bytes, std::uint64_t at = 0);

    bool ok() const { return ok_; }
    bool at_end() const { return at_ >= bytes_.size(); }
    std::size_t offset() const { return at_; }
    std::size_t remaining() const { return bytes_.size() - at_; }
    Bytes bytes() const { return bytes_; }

    void seek(std::uint64_t at);
    void skip(std::uint64_t count);
    void fail();

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    // An unsigned field of 1 to 8 bytes.
    std::uint64_t unsigned_of(std::size_t size);
    // A LEB128 number; one longer than 32 bytes fails.
    std::uint64_t uleb();
    std::int64_t sleb();
    // A NUL-terminated text, without its NUL; a text without one fails.
    std::string_view cstring();
    // The next `length` bytes, consumed.
    Bytes take(std::uint64_t length);

  private:
    Bytes bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The NUL-terminated text at `offset` of `bytes`, or nothing (empty) when there is none:
// a name of at most 4096 bytes, such as a section's, found without scanning further.
// Texts of the debug data are read through StringSection.
std::string_view text_at(Bytes bytes, std::uint64_t offset);

}  // namespace run_front_end::debug_info
