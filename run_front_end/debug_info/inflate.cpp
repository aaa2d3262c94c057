#include "inflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <span>

namespace run_front_end::debug_info {
namespace {

constexpr unsigned kMaxCodeLength = 15;
// Root table sizes: most codes are shorter, so one lookup decodes them; a longer code takes a
// second lookup in the sub-table its first bits lead to.
constexpr unsigned kLiteralRootBits = 10;
constexpr unsigned kDistanceRootBits = 8;
constexpr unsigned kCodeLengthRootBits = 7;        // the longest code-length code: no sub-tables
constexpr std::uint64_t kMostBytesPerByte = 1032;  // a 258-byte copy in two bits

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of the code-length code.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// One entry of a decoding table. In the root table: a symbol and its code's length, or, with
// sub_bits set, the start of the sub-table of the longer codes that begin with the entry's
// index. Length 0 marks bits that begin no code.
struct Entry {
    std::uint16_t symbol = 0;
    std::uint8_t length = 0;
    std::uint8_t sub_bits = 0;
};

// A canonical prefix code as a lookup table indexed by the next input bits (deflate sends a
// code's first bit first, so the table is indexed by the codes bit-reversed).
class CodeTable {
  public:
    // Builds the table from code lengths (0: the symbol is unused). False when they make no
    // prefix code: over-subscribed, or incomplete unless `single_allowed` and there is no code
    // or a single one-bit code (a block with one distance, or none).
    bool build(std::span<const std::uint8_t> lengths, unsigned root_bits, bool single_allowed);

    // The entry for the low bits of `bits`, which must hold at least 15 bits (or zero bits
    // past the input's end). Its length is 0 for bits that begin no code.
    Entry decode(std::uint64_t bits) const {
        Entry entry = entries_[bits & ((std::uint64_t{1} << root_bits_) - 1)];
        if (entry.sub_bits != 0) {
            const std::uint64_t index =
                (bits >> root_bits_) & ((std::uint64_t{1} << entry.sub_bits) - 1);
            entry = entries_[entry.symbol + index];
        }
        return entry;
    }

  private:
    std::vector<Entry> entries_;
    unsigned root_bits_ = 0;
};

std::uint32_t reversed(std::uint32_t code, unsigned length) {
    std::uint32_t result = 0;
    for (unsigned i = 0; i < length; ++i) {
        result = (result << 1) | (code & 1);
        code >>= 1;
    }
    return result;
}

bool CodeTable::build(std::span<const std::uint8_t> lengths, unsigned root_bits,
                      bool single_allowed) {
    std::array<std::uint16_t, 320> codes{};
    if (lengths.size() > codes.size())
        return false;
    std::array<unsigned, kMaxCodeLength + 1> count{};
    for (const std::uint8_t length : lengths) {
        if (length > kMaxCodeLength)
            return false;
        ++count[length];
    }
    count[0] = 0;
    int left = 1;  // codes left at the current length
    unsigned used = 0;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
        left = left * 2 - static_cast<int>(count[length]);
        used += count[length];
        if (left < 0)
            return false;
    }
    // An incomplete code is taken only as no code or one code of one bit (as zlib takes it).
    if (left > 0 && !(single_allowed && (used == 0 || (used == 1 && count[1] == 1))))
        return false;

    // The first code of each length, and each symbol's code, reversed.
    std::array<std::uint32_t, kMaxCodeLength + 1> next{};
    for (unsigned length = 1, code = 0; length <= kMaxCodeLength; ++length) {
        code = (code + count[length - 1]) << 1;
        next[length] = code;
    }
    root_bits_ = root_bits;
    const std::uint32_t root_size = std::uint32_t{1} << root_bits;
    entries_.assign(root_size, Entry{});
    // The longest code behind each root index, for the size of its sub-table.
    std::array<std::uint8_t, std::size_t{1} << kLiteralRootBits> longest{};
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        const unsigned length = lengths[symbol];
        if (length == 0)
            continue;
        const std::uint32_t code = reversed(next[length]++, length);
        codes[symbol] = static_cast<std::uint16_t>(code);
        if (length <= root_bits) {
            for (std::uint32_t i = code; i < root_size; i += std::uint32_t{1} << length)
                entries_[i] = {static_cast<std::uint16_t>(symbol),
                               static_cast<std::uint8_t>(length), 0};
        } else {
            std::uint8_t& most = longest[code & (root_size - 1)];
            most = std::max(most, static_cast<std::uint8_t>(length));
        }
    }
    for (std::uint32_t index = 0; index < root_size; ++index) {
        if (longest[index] == 0)
            continue;
        const unsigned sub_bits = longest[index] - root_bits;
        entries_[index] = {static_cast<std::uint16_t>(entries_.size()),
                           static_cast<std::uint8_t>(root_bits),
                           static_cast<std::uint8_t>(sub_bits)};
        entries_.resize(entries_.size() + (std::size_t{1} << sub_bits));
    }
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        const unsigned length = lengths[symbol];
        if (length <= root_bits)
            continue;
        const Entry link = entries_[codes[symbol] & (root_size - 1)];
        const std::uint32_t sub_size = std::uint32_t{1} << link.sub_bits;
        for (std::uint32_t i = std::uint32_t{codes[symbol]} >> root_bits; i < sub_size;
             i += std::uint32_t{1} << (length - root_bits)) {
            entries_[link.symbol + i] = {static_cast<std::uint16_t>(symbol),
                                         static_cast<std::uint8_t>(length), 0};
        }
    }
    return true;
}

std::uint32_t adler32(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint32_t kModulus = 65521;
    constexpr std::size_t kRun = 5552;  // the most bytes before the sums could overflow
    std::uint32_t a = 1, b = 0;
    while (size > 0) {
        const std::size_t run = std::min(size, kRun);
        size -= run;
        std::size_t i = 0;
        // Sixteen bytes as one step, whose sums the compiler computes side by side: they add
        // 16a and each byte weighted by the steps left to b, and each byte to a.
        for (; i + 16 <= run; i += 16) {
            std::uint32_t sum = 0, weighted = 0;
            for (std::uint32_t j = 0; j < 16; ++j) {
                sum += data[i + j];
                weighted += (16 - j) * data[i + j];
            }
            b += 16 * a + weighted;
            a += sum;
        }
        for (; i < run; ++i) {
            a += data[i];
            b += a;
        }
        data += run;
        a %= kModulus;
        b %= kModulus;
    }
    return (b << 16) | a;
}

// Decodes deflate blocks into a buffer of the declared size.
class Inflater {
  public:
    Inflater(Bytes input, std::size_t position, std::uint8_t* out, std::size_t size)
        : input_(input), position_(position), begin_(out), out_(out), end_(out + size) {}

    // Every block up to the final one; then the stream is at the byte after it.
    std::optional<InflateError> blocks();
    // The big-endian word after the blocks.
    std::optional<std::uint32_t> trailer();
    bool filled() const { return out_ == end_; }

  private:
    // Tops the bit buffer up to at least 56 bits; past the input's end with zero bits, which
    // `overran` catches once any of them is consumed.
    void refill() {
        if (input_.size() - position_ >= 8) {
            std::uint64_t word = 0;
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(&word, input_.data() + position_, 8);
            } else {
                for (unsigned i = 0; i < 8; ++i)
                    word |= std::uint64_t{input_[position_ + i]} << (8 * i);
            }
            // The bytes beyond the buffer's count sit where the next refill puts them again.
            bits_ |= word << count_;
            position_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            if (position_ < input_.size()) {
                bits_ |= std::uint64_t{input_[position_++]} << count_;
            } else {
                padding_ += 8;
            }
            count_ += 8;
        }
    }
    std::uint32_t take(unsigned count) {
        const std::uint32_t value =
            static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << count) - 1));
        bits_ >>= count;
        count_ -= count;
        return value;
    }
    bool overran() const { return count_ < padding_; }
    // To the next byte boundary of the input.
    void align() { take((count_ - padding_) & 7); }

    std::optional<InflateError> stored();
    std::optional<InflateError> dynamic_tables();
    std::optional<InflateError> codes(const CodeTable& literals, const CodeTable& distances);

    Bytes input_;
    std::size_t position_;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;    // bits in bits_
    unsigned padding_ = 0;  // of them, zero bits past the input's end
    std::uint8_t* begin_;
    std::uint8_t* out_;
    std::uint8_t* end_;
    CodeTable literals_;
    CodeTable distances_;
    CodeTable code_lengths_;
    std::optional<std::pair<CodeTable, CodeTable>> fixed_;
};

std::optional<InflateError> Inflater::blocks() {
    for (;;) {
        refill();
        const bool final = take(1) != 0;
        const std::uint32_t type = take(2);
        std::optional<InflateError> error;
        if (type == 0) {
            error = stored();
        } else if (type == 1) {
            if (!fixed_) {
                std::array<std::uint8_t, 288> literal_lengths{};
                std::fill(literal_lengths.begin(), literal_lengths.begin() + 144, 8);
                std::fill(literal_lengths.begin() + 144, literal_lengths.begin() + 256, 9);
                std::fill(literal_lengths.begin() + 256, literal_lengths.begin() + 280, 7);
                std::fill(literal_lengths.begin() + 280, literal_lengths.end(), 8);
                std::array<std::uint8_t, 32> distance_lengths{};
                distance_lengths.fill(5);
                fixed_.emplace();
                fixed_->first.build(literal_lengths, kLiteralRootBits, false);
                fixed_->second.build(distance_lengths, kDistanceRootBits, false);
            }
            error = codes(fixed_->first, fixed_->second);
        } else if (type == 2) {
            error = dynamic_tables();
            if (!error)
                error = codes(literals_, distances_);
        } else {
            error = overran() ? InflateError::truncated : InflateError::bad_block;
        }
        if (error)
            return error;
        if (final)
            return std::nullopt;
    }
}

std::optional<InflateError> Inflater::stored() {
    align();
    refill();
    const std::uint32_t length = take(16);
    const std::uint32_t complement = take(16);
    if (overran())
        return InflateError::truncated;
    if (length != (~complement & 0xffff))
        return InflateError::bad_block;
    // Hand the whole bytes still in the buffer back to the input, then copy from it.
    position_ -= (count_ - padding_) / 8;
    bits_ = 0;
    count_ = 0;
    padding_ = 0;
    if (length > input_.size() - position_)
        return InflateError::truncated;
    if (length > static_cast<std::size_t>(end_ - out_))
        return InflateError::too_long;
    if (length != 0)
        std::memcpy(out_, input_.data() + position_, length);
    out_ += length;
    position_ += length;
    return std::nullopt;
}

std::optional<InflateError> Inflater::dynamic_tables() {
    const std::uint32_t literal_count = take(5) + 257;
    const std::uint32_t distance_count = take(5) + 1;
    const std::uint32_t code_length_count = take(4) + 4;
    if (literal_count > 286 || distance_count > 30)
        return InflateError::bad_code_lengths;
    std::array<std::uint8_t, 19> code_length_lengths{};
    for (std::uint32_t i = 0; i < code_length_count; ++i) {
        refill();
        code_length_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(take(3));
    }
    if (overran())
        return InflateError::truncated;
    if (!code_lengths_.build(code_length_lengths, kCodeLengthRootBits, false))
        return InflateError::bad_code_lengths;

    std::array<std::uint8_t, 286 + 30> lengths{};
    const std::uint32_t total = literal_count + distance_count;
    for (std::uint32_t n = 0; n < total;) {
        refill();
        if (overran())
            return InflateError::truncated;
        const Entry entry = code_lengths_.decode(bits_);
        if (entry.length == 0)
            return InflateError::bad_code_lengths;
        take(entry.length);
        if (entry.symbol < 16) {
            lengths[n++] = static_cast<std::uint8_t>(entry.symbol);
            continue;
        }
        std::uint8_t value = 0;
        std::uint32_t repeat = 0;
        if (entry.symbol == 16) {
            if (n == 0)
                return InflateError::bad_code_lengths;
            value = lengths[n - 1];
            repeat = 3 + take(2);
        } else if (entry.symbol == 17) {
            repeat = 3 + take(3);
        } else {
            repeat = 11 + take(7);
        }
        if (repeat > total - n)
            return InflateError::bad_code_lengths;
        std::fill_n(&lengths[n], repeat, value);
        n += repeat;
    }
    if (overran())
        return InflateError::truncated;
    const std::span<const std::uint8_t> all(lengths.data(), total);
    if (all[256] == 0)  // a block must be able to end
        return InflateError::bad_code_lengths;
    if (!literals_.build(all.first(literal_count), kLiteralRootBits, true) ||
        !distances_.build(all.subspan(literal_count), kDistanceRootBits, true)) {
        return InflateError::bad_code_lengths;
    }
    return std::nullopt;
}

std::optional<InflateError> Inflater::codes(const CodeTable& literals, const CodeTable& distances) {
    for (;;) {
        // One refill covers the longest symbol: a 15-bit length code with 5 extra bits and a
        // 15-bit distance code with 13.
        refill();
        if (overran())
            return InflateError::truncated;
        const Entry literal = literals.decode(bits_);
        if (literal.length == 0)
            return InflateError::bad_code;
        take(literal.length);
        if (literal.symbol < 256) {
            if (out_ == end_)
                return InflateError::too_long;
            *out_++ = static_cast<std::uint8_t>(literal.symbol);
            continue;
        }
        if (literal.symbol == 256)
            return overran() ? std::optional(InflateError::truncated) : std::nullopt;
        const unsigned length_code = literal.symbol - 257u;
        if (length_code >= kLengthBase.size())
            return InflateError::bad_code;
        const std::size_t length = kLengthBase[length_code] + take(kLengthExtra[length_code]);
        const Entry distance_entry = distances.decode(bits_);
        if (distance_entry.length == 0 || distance_entry.symbol >= kDistanceBase.size())
            return InflateError::bad_code;
        take(distance_entry.length);
        const std::size_t distance =
            kDistanceBase[distance_entry.symbol] + take(kDistanceExtra[distance_entry.symbol]);
        if (overran())
            return InflateError::truncated;
        if (distance > static_cast<std::size_t>(out_ - begin_))
            return InflateError::distance_too_far;
        if (length > static_cast<std::size_t>(end_ - out_))
            return InflateError::too_long;
        const std::uint8_t* from = out_ - distance;
        if (distance >= 8 && static_cast<std::size_t>(end_ - out_) >= length + 8) {
            // Eight bytes at a time, each from bytes already made, perhaps past the copy's end
            // into room that later bytes fill.
            std::uint8_t* to = out_;
            do {
                std::memcpy(to, from, 8);
                to += 8;
                from += 8;
            } while (to < out_ + length);
        } else if (distance >= length) {
            std::memcpy(out_, from, length);
        } else if (distance == 1) {
            std::memset(out_, *from, length);
        } else {
            // The copy overlaps the bytes it makes: byte by byte, repeating them.
            for (std::size_t i = 0; i < length; ++i)
                out_[i] = from[i];
        }
        out_ += length;
    }
}

std::optional<std::uint32_t> Inflater::trailer() {
    align();
    refill();
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | take(8);
    if (overran())
        return std::nullopt;
    return value;
}

}  // namespace

std::string_view describe(InflateError error) {
    switch (error) {
        case InflateError::size_refused:
            return "declared size refused";
        case InflateError::bad_header:
            return "not a zlib stream";
        case InflateError::bad_block:
            return "invalid block";
        case InflateError::bad_code_lengths:
            return "invalid code lengths";
        case InflateError::bad_code:
            return "invalid code";
        case InflateError::distance_too_far:
            return "distance too far back";
        case InflateError::too_long:
            return "data longer than declared";
        case InflateError::too_short:
            return "data shorter than declared";
        case InflateError::truncated:
            return "truncated stream";
        case InflateError::checksum_mismatch:
            return "checksum mismatch";
    }
    return "unknown error";
}

Inflated inflate_zlib(Bytes stream, std::uint64_t size) {
    Inflated result;
    const auto fail = [&](InflateError error) {
        result.bytes = {};
        result.error = error;
        return std::move(result);
    };
    if (size > kMaxInflatedSize || size > stream.size() * kMostBytesPerByte)
        return fail(InflateError::size_refused);
    // The header: deflate (method 8) with a window of at most 32 KiB, a check that makes the
    // two bytes a multiple of 31, and no preset dictionary.
    if (stream.size() < 2)
        return fail(InflateError::truncated);
    const unsigned method = stream[0], flags = stream[1];
    if ((method & 0x0f) != 8 || (method >> 4) > 7 || (method * 256 + flags) % 31 != 0 ||
        (flags & 0x20) != 0) {
        return fail(InflateError::bad_header);
    }
    try {
        result.bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return fail(InflateError::size_refused);
    }
    Inflater inflater(stream, 2, result.bytes.data(), result.bytes.size());
    if (const std::optional<InflateError> error = inflater.blocks())
        return fail(*error);
    if (!inflater.filled())
        return fail(InflateError::too_short);
    const std::optional<std::uint32_t> check = inflater.trailer();
    if (!check)
        return fail(InflateError::truncated);
    if (*check != adler32(result.bytes.data(), result.bytes.size()))
        return fail(InflateError::checksum_mismatch);
    return result;
}

}  // namespace run_front_end::debug_info
