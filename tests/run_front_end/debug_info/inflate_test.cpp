#include "inflate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#ifdef DRT_HAVE_ZLIB
#include <zlib.h>
#endif

namespace run_front_end::debug_info {

// Failures name the error.
void PrintTo(InflateError error, std::ostream* out) {
    *out << describe(error);
}

namespace {

using ByteList = std::vector<std::uint8_t>;

std::uint32_t adler_of(const ByteList& bytes) {
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

constexpr unsigned kStored = 0;
constexpr unsigned kFixed = 1;
constexpr unsigned kDynamic = 2;
constexpr unsigned kReservedBlock = 3;

// Writes a deflate stream by hand, bit by bit, for the streams no compressor makes.
class StreamWriter {
  public:
    StreamWriter() : bytes_{0x78, 0x01} {}  // zlib header: deflate, 32 KiB window

    // A field, least significant bit first.
    void bits(std::uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            if (used_ == 0)
                bytes_.push_back(0);
            bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | ((value >> i) & 1) << used_);
            used_ = (used_ + 1) % 8;
        }
    }
    // A block's header: whether it is the last, and its type.
    void block(bool final, unsigned type) {
        bits(final ? 1 : 0, 1);
        bits(type, 2);
    }
    // A prefix code, most significant bit first.
    void code(std::uint32_t value, unsigned length) {
        for (unsigned i = length; i-- > 0;)
            bits((value >> i) & 1, 1);
    }
    // A symbol of the fixed literal/length code.
    void fixed(unsigned symbol) {
        if (symbol < 144)
            code(0x30 + symbol, 8);
        else if (symbol < 256)
            code(0x190 + symbol - 144, 9);
        else if (symbol < 280)
            code(symbol - 256, 7);
        else
            code(0xc0 + symbol - 280, 8);
    }
    // The stream closed by the checksum of `data`.
    ByteList finish(const ByteList& data) {
        used_ = 0;
        const std::uint32_t adler = adler_of(data);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes_.push_back(static_cast<std::uint8_t>(adler >> shift));
        return bytes_;
    }

  private:
    ByteList bytes_;
    unsigned used_ = 0;  // bits used in the last byte
};

ByteList bytes_of(std::string_view text) {
    return ByteList(text.begin(), text.end());
}

// A hand-made stream, the size it declares, and what inflating it gives.
struct HandCase {
    const char* name;
    ByteList stream;
    std::uint64_t size;
    std::optional<InflateError> error;
    ByteList expected;
};

std::vector<HandCase> hand_cases() {
    std::vector<HandCase> cases;
    const ByteList run = bytes_of("abbbbbbbbbbb");
    {
        // A final fixed block: "a", "b", then a copy of 10 bytes from one back, over itself.
        StreamWriter w;
        w.block(true, kFixed);
        w.fixed('a');
        w.fixed('b');
        w.fixed(264);  // length 10
        w.code(0, 5);  // distance 1
        w.fixed(256);
        cases.push_back({"fixed block with an overlapping copy", w.finish(run), 12, {}, run});
    }
    {
        // A stored block, then a final fixed block with nothing in it.
        StreamWriter w;
        w.block(false, kStored);
        w.bits(0, 5);  // to the byte boundary
        const ByteList data = bytes_of("stored");
        w.bits(6, 16);
        w.bits(~6u & 0xffff, 16);
        for (const std::uint8_t byte : data)
            w.bits(byte, 8);
        w.block(true, kFixed);
        w.fixed(256);
        cases.push_back({"stored block then an empty one", w.finish(data), 6, {}, data});
    }
    {
        StreamWriter w;
        w.block(true, kFixed);
        w.fixed('a');
        w.fixed(257);  // length 3
        w.code(1, 5);  // distance 2: one byte before the data's start
        w.fixed(256);
        cases.push_back({"copy from before the start",
                         w.finish(bytes_of("aaaa")),
                         4,
                         InflateError::distance_too_far,
                         {}});
    }
    {
        StreamWriter w;
        w.block(true, kFixed);
        w.fixed(286);  // a length symbol the fixed code has but deflate does not define
        cases.push_back({"undefined length symbol", w.finish({}), 0, InflateError::bad_code, {}});
    }
    {
        StreamWriter w;
        w.block(true, kFixed);
        w.fixed('a');
        w.fixed(257);
        w.code(30, 5);  // an undefined distance symbol
        cases.push_back({"undefined distance symbol",
                         w.finish(bytes_of("aaaa")),
                         4,
                         InflateError::bad_code,
                         {}});
    }
    {
        StreamWriter w;
        w.block(true, kReservedBlock);
        cases.push_back({"reserved block type", w.finish({}), 0, InflateError::bad_block, {}});
    }
    {
        StreamWriter w;
        w.block(true, kStored);
        w.bits(0, 5);
        w.bits(1, 16);
        w.bits(1, 16);  // not the complement of the length
        w.bits('x', 8);
        cases.push_back({"stored length without its complement",
                         w.finish({'x'}),
                         1,
                         InflateError::bad_block,
                         {}});
    }
    {
        // A dynamic block whose code-length code gives four codes of one bit.
        StreamWriter w;
        w.block(true, kDynamic);
        w.bits(0, 5);
        w.bits(0, 5);
        w.bits(0, 4);
        for (int i = 0; i < 4; ++i)
            w.bits(1, 3);
        cases.push_back(
            {"over-subscribed code lengths", w.finish({}), 0, InflateError::bad_code_lengths, {}});
    }
    {
        // A dynamic block whose first length repeats the one before it, which there is not.
        StreamWriter w;
        w.block(true, kDynamic);
        w.bits(0, 5);
        w.bits(0, 5);
        w.bits(0, 4);
        w.bits(1, 3);  // symbol 16 (repeat the last length): one bit, code 1
        w.bits(0, 3);
        w.bits(0, 3);
        w.bits(1, 3);  // symbol 0: one bit, code 0
        w.code(1, 1);
        cases.push_back(
            {"repeat with nothing before it", w.finish({}), 0, InflateError::bad_code_lengths, {}});
    }
    {
        StreamWriter w;
        w.block(true, kFixed);
        w.fixed('a');
        w.fixed(256);
        ByteList stream = w.finish(bytes_of("a"));
        stream[0] = 0x79;  // method 9
        cases.push_back({"header of another method", stream, 1, InflateError::bad_header, {}});
        stream[0] = 0x78;
        stream[1] = 0x20;  // a preset dictionary; 0x7820 is a multiple of 31, as it must be
        cases.push_back(
            {"header asking for a dictionary", stream, 1, InflateError::bad_header, {}});
    }
    return cases;
}

TEST(Inflate, HandMadeStreams) {
    for (const HandCase& c : hand_cases()) {
        SCOPED_TRACE(c.name);
        const Inflated result = inflate_zlib(c.stream, c.size);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.bytes, c.expected);
    }
}

TEST(Inflate, RefusesSizesNoStreamOfItsLengthCanGive) {
    const ByteList stream(10, 0);
    EXPECT_EQ(inflate_zlib(stream, 10 * 1032 + 1).error, InflateError::size_refused);
    const ByteList long_stream(2'000'000, 0);
    EXPECT_EQ(inflate_zlib(long_stream, kMaxInflatedSize + 1).error, InflateError::size_refused);
    EXPECT_EQ(inflate_zlib({}, 0).error, InflateError::truncated);
}

#ifdef DRT_HAVE_ZLIB

ByteList compressed(const ByteList& data, int level, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    ByteList out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Text that repeats at every distance a match can reach, with random words between.
ByteList text_like(std::size_t size, std::uint32_t seed) {
    const std::vector<std::string> words = {
        "refresh",          "card", "dashboard", "::",        "(", ")",
        "std::vector<int>", " ",    "\n",        "debug_info"};
    std::mt19937 random(seed);
    ByteList out;
    while (out.size() < size) {
        const std::string& word = words[random() % words.size()];
        out.insert(out.end(), word.begin(), word.end());
        if (random() % 50 == 0)
            out.push_back(static_cast<std::uint8_t>(random()));
    }
    out.resize(size);
    return out;
}

ByteList random_bytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    ByteList out(size);
    for (std::uint8_t& byte : out)
        byte = static_cast<std::uint8_t>(random());
    return out;
}

TEST(Inflate, GivesBackWhatZlibCompressed) {
    struct Input {
        const char* name;
        ByteList bytes;
    };
    const std::vector<Input> inputs = {
        {"empty", {}},
        {"one byte", {'x'}},
        {"short text", bytes_of("the refresh of one card leaves the others alone")},
        {"one byte repeated", ByteList(300'000, 'z')},
        {"random", random_bytes(70'000, 1)},
        {"text", text_like(200'000, 2)},
    };
    struct Setting {
        int level;
        int strategy;
    };
    const Setting settings[] = {{0, Z_DEFAULT_STRATEGY},
                                {1, Z_DEFAULT_STRATEGY},
                                {6, Z_DEFAULT_STRATEGY},
                                {9, Z_DEFAULT_STRATEGY},
                                {6, Z_FIXED},
                                {6, Z_HUFFMAN_ONLY},
                                {6, Z_RLE}};
    for (const Input& input : inputs) {
        for (const Setting& setting : settings) {
            SCOPED_TRACE(testing::Message() << input.name << ", level " << setting.level
                                            << ", strategy " << setting.strategy);
            const ByteList stream = compressed(input.bytes, setting.level, setting.strategy);
            const Inflated result = inflate_zlib(stream, input.bytes.size());
            EXPECT_EQ(result.error, std::nullopt);
            EXPECT_TRUE(result.bytes == input.bytes);
        }
    }
}

TEST(Inflate, GivesBackSeveralMegabytes) {
    const ByteList data = text_like(3'000'000, 3);
    const Inflated result = inflate_zlib(compressed(data, 6), data.size());
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_TRUE(result.bytes == data);
}

TEST(Inflate, CorruptStreamsFailWithNothing) {
    const ByteList data = text_like(20'000, 4);
    const ByteList stream = compressed(data, 6);
    struct Case {
        const char* name;
        ByteList stream;
        std::uint64_t size;
        InflateError error;
    };
    std::vector<Case> cases = {
        {"declared one byte short", stream, data.size() - 1, InflateError::too_long},
        {"declared one byte long", stream, data.size() + 1, InflateError::too_short},
        {"no checksum", ByteList(stream.begin(), stream.end() - 4), data.size(),
         InflateError::truncated},
        {"half a checksum", ByteList(stream.begin(), stream.end() - 2), data.size(),
         InflateError::truncated},
        {"only the header", ByteList(stream.begin(), stream.begin() + 2), 0,
         InflateError::truncated},
    };
    ByteList wrong_check = stream;
    wrong_check.back() ^= 1;
    cases.push_back(
        {"checksum of other data", wrong_check, data.size(), InflateError::checksum_mismatch});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Inflated result = inflate_zlib(c.stream, c.size);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.bytes.empty());
    }

    // Cut anywhere, the stream gives nothing.
    for (std::size_t length = 0; length < stream.size(); length += 97) {
        const Inflated result = inflate_zlib(Bytes(stream).first(length), data.size());
        EXPECT_FALSE(result.ok()) << "cut at " << length;
        EXPECT_TRUE(result.bytes.empty());
    }
    // A flipped bit fails, or (in bits the decoder skips) still gives the same bytes.
    for (std::size_t bit = 16; bit < stream.size() * 8; bit += 61) {
        ByteList flipped = stream;
        flipped[bit / 8] = static_cast<std::uint8_t>(flipped[bit / 8] ^ (1u << (bit % 8)));
        const Inflated result = inflate_zlib(flipped, data.size());
        EXPECT_TRUE(result.ok() ? result.bytes == data : result.bytes.empty()) << "bit " << bit;
    }
}

#else

TEST(Inflate, GivesBackWhatZlibCompressed) {
    GTEST_SKIP() << "built without zlib to compress the inputs";
}

#endif

}  // namespace
}  // namespace run_front_end::debug_info
