#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "byte_reader.h"

namespace run_front_end::debug_info {

// Why a compressed stream gave no bytes.
enum class InflateError {
    size_refused,       // the declared size is over kMaxInflatedSize, or more than the stream's
                        // length can give (deflate gives at most 1032 bytes a byte)
    bad_header,         // no zlib header of deflate data without a preset dictionary
    bad_block,          // a reserved block type, or a stored length that fails its complement
    bad_code_lengths,   // a block's code lengths make no prefix code
    bad_code,           // bits that the block's codes do not define
    distance_too_far,   // a copy from before the start of the data
    too_long,           // the data goes on past the declared size
    too_short,          // the data ends before the declared size
    truncated,          // the stream ends inside the data or its checksum
    checksum_mismatch,  // the data differs from the Adler-32 check at its end
};

// A short lower-case description of the error, such as "truncated stream".
std::string_view describe(InflateError error);

// The largest declared size accepted. Debug sections are far smaller; a larger claim comes from
// a corrupt or hostile file.
inline constexpr std::uint64_t kMaxInflatedSize = std::uint64_t{1} << 30;

// The bytes of a stream, or why there are none.
struct Inflated {
    std::vector<std::uint8_t> bytes;  // empty on failure: nothing is trusted half-way
    std::optional<InflateError> error;

    bool ok() const { return !error.has_value(); }
};

// Inflates a zlib stream (RFC 1950 around deflate data, RFC 1951) that must give exactly
// `size` bytes, as compressed debug sections declare theirs. Bytes after the stream's checksum
// are ignored. The cost is bounded by the stream's length plus `size`, and the only allocation
// that grows with the input is the `size` bytes of the result.
Inflated inflate_zlib(Bytes stream, std::uint64_t size);

}  // namespace run_front_end::debug_info
