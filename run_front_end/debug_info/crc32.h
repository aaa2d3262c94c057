#pragma once

#include <cstdint>

#include "byte_reader.h"

namespace run_front_end::debug_info {

// The CRC-32 of zlib and IEEE 802.3 (reflected polynomial 0xEDB88320), which a
// .gnu_debuglink section records for the debug file it names.
std::uint32_t crc32(Bytes bytes);

}  // namespace run_front_end::debug_info
