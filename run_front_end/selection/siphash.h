#pragma once

#include <cstdint>
#include <string_view>

namespace run_front_end {

// The round counts of a SipHash variant: compression rounds per 8-byte message block and
// finalisation rounds.
struct SipRounds {
    unsigned compression = 1;
    unsigned finalisation = 3;
};

// SipHash of `bytes` under the 128-bit key whose bytes 0..7 are `k0` and bytes 8..15 are
// `k1`, both read little-endian. The result is the 64-bit digest as a number.
std::uint64_t siphash(SipRounds rounds, std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

// SipHash-1-3: one compression round per block, three finalisation rounds.
inline std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
    return siphash(SipRounds{1, 3}, k0, k1, bytes);
}

}  // namespace run_front_end
