/*
 * Computes a CRC-32 one byte at a time, using a 256-entry table built at compile time, so calls
 * share no mutable state.
 */
#include "crc32.h"

#include <array>

namespace run_front_end::debug_info {
namespace {

constexpr std::array<std::uint32_t, 256> make_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = make_table();

}  // namespace

std::uint32_t crc32(Bytes bytes) {
    // Starting from all ones makes leading zero bytes count; for empty input the final inversion
    // cancels this and gives 0.
    std::uint32_t value = 0xFFFFFFFFu;
    for (const std::uint8_t byte : bytes)
        value = kTable[(value ^ byte) & 0xFF] ^ (value >> 8);
    return value ^ 0xFFFFFFFFu;
}

}  // namespace run_front_end::debug_info
