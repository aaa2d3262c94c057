/*
 * Computes a keyed 64-bit hash by mixing a message into a four-word state in 8-byte little-endian
 * blocks. The state is seeded from the two key halves, takes in the whole blocks and then one
 * closing block, and is folded into a single number after the finalisation rounds. The caller
 * chooses the round counts, so the same body serves different variants.
 */
#include "siphash.h"

#include <bit>
#include <cstddef>

namespace run_front_end {

namespace {

struct SipState {
    std::uint64_t v0;
    std::uint64_t v1;
    std::uint64_t v2;
    std::uint64_t v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void rounds(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            round();
    }

    // The block enters v3 before the rounds and v0 after them; swapping the two changes the
    // digest.
    void compress(std::uint64_t block, unsigned count) {
        v3 ^= block;
        rounds(count);
        v0 ^= block;
    }
};

// Up to eight bytes starting at `bytes`, as a little-endian number.
std::uint64_t load_le(const char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Without the unsigned cast, a byte of 0x80 or more could sign-extend over the higher
        // bytes.
        value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    }
    return value;
}

}  // namespace

std::uint64_t siphash(SipRounds rounds, std::uint64_t k0, std::uint64_t k1,
                      std::string_view bytes) {
    SipState state{
        k0 ^ 0x736f6d6570736575ULL,
        k1 ^ 0x646f72616e646f6dULL,
        k0 ^ 0x6c7967656e657261ULL,
        k1 ^ 0x7465646279746573ULL,
    };

    // For 19 bytes this is 16: two whole blocks, and 3 bytes for the closing one.
    const std::size_t whole = bytes.size() - bytes.size() % 8;
    for (std::size_t offset = 0; offset < whole; offset += 8) {
        state.compress(load_le(bytes.data() + offset, 8), rounds.compression);
    }

    // The last block holds the remaining bytes and, in its top byte, the message length
    // modulo 256.
    std::uint64_t last = load_le(bytes.data() + whole, bytes.size() - whole);
    last |= static_cast<std::uint64_t>(bytes.size()) << 56;
    state.compress(last, rounds.compression);

    state.v2 ^= 0xff;
    state.rounds(rounds.finalisation);
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace run_front_end
