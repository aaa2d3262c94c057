#pragma once

// Expansion of parameterized capability strings: the stack language of the terminfo
// format (parameters, variables, constants, arithmetic, conditionals and printf-like
// output conversions).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "io_status.h"

namespace run_front_end {

// The widest field and the highest precision an output conversion may ask for; beyond
// them the expansion fails ("format width overflow", "format precision overflow") rather
// than producing that much text.
inline constexpr std::size_t kMaxFormatWidth = 4096;
inline constexpr std::size_t kMaxFormatPrecision = 4096;

// Appends the expansion of `capability` to `output`. The parameters are numbers; up to
// nine are used and a missing one reads as 0. Every expansion starts with an empty stack
// and all variables (dynamic a-z and static A-Z) at 0. A malformed string or an
// operation that cannot be carried out fails with an IoError of kind InvalidData and
// leaves `output` unchanged.
IoStatus expand_parameterized(std::string_view capability, std::span<const std::int32_t> parameters,
                              std::string& output);

}  // namespace run_front_end
