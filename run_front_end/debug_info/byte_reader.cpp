#include "byte_reader.h"

#include <algorithm>

namespace run_front_end::debug_info {
namespace {

// A number takes at most 10 bytes; producers pad some to a fixed width, never to this. A
// longer one is damage, and stopping there keeps a run of 0x80 bytes from being read as
// one number to the end of its section.
constexpr unsigned kMostLebBytes = 32;

// The longest name text_at reads; a section name is far shorter.
constexpr std::size_t kLongestShortText = 4096;

}  // namespace

ByteReader::ByteReader(Bytes bytes, std::uint64_t at) : bytes_(bytes) {
    seek(at);
}

void ByteReader::fail() {
    ok_ = false;
    at_ = bytes_.size();
}

void ByteReader::seek(std::uint64_t at) {
    if (at > bytes_.size()) {
        fail();
        return;
    }
    at_ = static_cast<std::size_t>(at);
}

void ByteReader::skip(std::uint64_t count) {
    if (count > remaining()) {
        fail();
        return;
    }
    at_ += static_cast<std::size_t>(count);
}

std::uint64_t ByteReader::unsigned_of(std::size_t size) {
    if (size == 0 || size > 8 || size > remaining()) {
        fail();
        return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= std::uint64_t{bytes_[at_ + i]} << (8 * i);
    at_ += size;
    return value;
}

std::uint8_t ByteReader::u8() {
    return static_cast<std::uint8_t>(unsigned_of(1));
}
std::uint16_t ByteReader::u16() {
    return static_cast<std::uint16_t>(unsigned_of(2));
}
std::uint32_t ByteReader::u32() {
    return static_cast<std::uint32_t>(unsigned_of(4));
}
std::uint64_t ByteReader::u64() {
    return unsigned_of(8);
}

std::uint64_t ByteReader::uleb() {
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        if (at_end() || shift >= kMostLebBytes * 7) {
            fail();
            return 0;
        }
        const std::uint8_t byte = bytes_[at_++];
        // Bits past the 64th are dropped; the encoding may still go on (padding).
        if (shift < 64)
            value |= std::uint64_t{byte & 0x7fu} << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
}

std::int64_t ByteReader::sleb() {
    std::uint64_t value = 0;
    unsigned shift = 0;
    std::uint8_t byte = 0;
    do {
        if (at_end() || shift >= kMostLebBytes * 7) {
            fail();
            return 0;
        }
        byte = bytes_[at_++];
        if (shift < 64)
            value |= std::uint64_t{byte & 0x7fu} << shift;
        shift += 7;
    } while ((byte & 0x80) != 0);
    if (shift < 64 && (byte & 0x40) != 0)
        value |= ~std::uint64_t{0} << shift;
    return static_cast<std::int64_t>(value);
}

std::string_view ByteReader::cstring() {
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(at_);
    const auto end = std::find(begin, bytes_.end(), std::uint8_t{0});
    if (end == bytes_.end()) {
        fail();
        return {};
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes_.data() + at_),
                                static_cast<std::size_t>(end - begin));
    at_ += text.size() + 1;
    return text;
}

Bytes ByteReader::take(std::uint64_t length) {
    if (length > remaining()) {
        fail();
        return {};
    }
    const Bytes piece = bytes_.subspan(at_, static_cast<std::size_t>(length));
    at_ += piece.size();
    return piece;
}

std::string_view text_at(Bytes bytes, std::uint64_t offset) {
    if (offset >= bytes.size())
        return {};
    const Bytes rest = bytes.subspan(static_cast<std::size_t>(offset));
    ByteReader reader(rest.first(std::min<std::size_t>(rest.size(), kLongestShortText + 1)));
    const std::string_view text = reader.cstring();
    return reader.ok() ? text : std::string_view();
}

}  // namespace run_front_end::debug_info
