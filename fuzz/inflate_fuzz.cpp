// Fuzzes the inflater of compressed debug sections with hostile streams. The input is the
// declared size (a 3-byte little-endian field) then the stream. Whatever it gets, the inflater
// gives the declared size or nothing. Built with zlib, the target also checks it against
// zlib's inflate: both take the same streams, and give the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "byte_reader.h"
#include "inflate.h"

#ifdef DRT_HAVE_ZLIB
#include <zlib.h>
#endif

using namespace run_front_end::debug_info;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const std::uint64_t declared =
        std::uint64_t{data[0]} | std::uint64_t{data[1]} << 8 | std::uint64_t{data[2]} << 16;
    const Bytes stream(data + 3, size - 3);
    const Inflated ours = inflate_zlib(stream, declared);
    if (ours.ok() ? ours.bytes.size() != declared : !ours.bytes.empty())
        std::abort();

#ifdef DRT_HAVE_ZLIB
    // A refused size is one no stream of this length gives, zlib's inflate included.
    if (ours.error == InflateError::size_refused)
        return 0;
    // zlib's answer: the stream ends, checksum checked, after exactly the declared size (room
    // for one byte more shows a longer one).
    std::vector<std::uint8_t> theirs(declared + 1);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = theirs.data();
    z.avail_out = static_cast<uInt>(theirs.size());
    const int status = inflate(&z, Z_FINISH);
    const bool zlib_ok = status == Z_STREAM_END && z.total_out == declared;
    inflateEnd(&z);
    if (zlib_ok != ours.ok())
        std::abort();
    if (zlib_ok && std::memcmp(theirs.data(), ours.bytes.data(), ours.bytes.size()) != 0)
        std::abort();
#endif
    return 0;
}
