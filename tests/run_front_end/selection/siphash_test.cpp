#include "siphash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace run_front_end {
namespace {

// The published SipHash-2-4 test vectors: key bytes 00..0f, message bytes 00..(length-1).
struct ReferenceVector {
    std::size_t length;
    std::uint64_t digest;
};

constexpr ReferenceVector kSipHash24Vectors[] = {
    {0, 0x726fdb47dd0e0e31},  {1, 0x74f839c593dc67fd},  {2, 0x0d6c8009d9a94f5a},
    {3, 0x85676696d7fb7e2d},  {4, 0xcf2794e0277187b7},  {5, 0x18765564cd99a68d},
    {6, 0xcbc9466e58fee3ce},  {7, 0xab0200f58b01d137},  {8, 0x93f5f5799a932462},
    {9, 0x9e0082df0ba9e4b0},  {10, 0x7a5dbbc594ddb9f3}, {11, 0xf4b32f46226bada7},
    {12, 0x751e8fbc860ee5fb}, {13, 0x14ea5627c0843d90}, {14, 0xf723ca908e7af2ee},
    {15, 0xa129ca6149be45e5}, {16, 0x3f2acc7f57c29bdb}, {17, 0x699ae9f52cbe4794},
    {63, 0x958a324ceb064572},
};

TEST(SipHashTest, MatchesPublishedSipHash24Vectors) {
    constexpr std::uint64_t k0 = 0x0706050403020100;
    constexpr std::uint64_t k1 = 0x0f0e0d0c0b0a0908;
    for (const ReferenceVector& vector : kSipHash24Vectors) {
        std::string message;
        for (std::size_t i = 0; i < vector.length; ++i)
            message.push_back(static_cast<char>(i));
        EXPECT_EQ(siphash(SipRounds{2, 4}, k0, k1, message), vector.digest)
            << "message length " << vector.length;
    }
}

// SipHash-1-3 with both key words zero, as the shuffle uses it, checked against values from an
// independent implementation. The messages have bytes of 0x80 and above, which the reference
// vectors above do not, and tails of every kind: none, one byte, a full block plus one byte.
TEST(SipHashTest, SipHash13WithZeroKeyMatchesIndependentValues) {
    std::string high_bytes;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        high_bytes.push_back(static_cast<char>(byte));
    const struct {
        std::string message;
        std::uint64_t digest;
    } cases[] = {
        {high_bytes, 0x3b71ec817ac14758},
        {"\xff", 0x30406ea523c53def},
        {"\xff\xff\xff\xff\xff\xff\xff\xff\x80", 0xc51cf63dd06da58e},
        {"dashboard_refresh_tests", 0xa26c56963e15bf12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(siphash13(0, 0, c.message), c.digest) << "message length " << c.message.size();
    }
}

}  // namespace
}  // namespace run_front_end
