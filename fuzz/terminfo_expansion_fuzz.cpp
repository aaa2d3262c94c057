// Fuzzes the expansion of parameterized strings. Input: one byte giving the number of
// parameters (its value modulo 10), that many 4-byte little-endian parameters, and the
// capability string in the rest.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminfo_expansion.h"

using namespace run_front_end;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::size_t position = 1;
    std::vector<std::int32_t> parameters;
    for (std::size_t i = 0; i < data[0] % 10U && size - position >= 4; ++i, position += 4) {
        std::uint32_t value = 0;
        for (std::size_t k = 4; k-- > 0;)
            value = value << 8 | data[position + k];
        parameters.push_back(static_cast<std::int32_t>(value));
    }
    const std::string_view capability(reinterpret_cast<const char*>(data) + position,
                                      size - position);

    std::string output = "kept";
    const IoStatus status = expand_parameterized(capability, parameters, output);
    if (!status.ok()) {
        // A failure leaves the output alone and is always invalid data.
        if (output != "kept" || status.error().kind != IoError::Kind::InvalidData ||
            status.error().description.empty()) {
            std::abort();
        }
        return 0;
    }
    // No operation writes more than one field of the widest allowed kind.
    const std::size_t limit = 4 + capability.size() * (kMaxFormatWidth + kMaxFormatPrecision + 16);
    if (output.size() > limit || output.compare(0, 4, "kept") != 0)
        std::abort();
    return 0;
}
