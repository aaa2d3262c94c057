#pragma once

// The standard capability names of the compiled terminfo format, in the order in which
// its boolean, number and string sections store them.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace run_front_end::terminfo {

inline constexpr std::size_t kBooleanCount = 37;
inline constexpr std::size_t kNumberCount = 33;
inline constexpr std::size_t kStringCount = 394;

extern const std::array<std::string_view, kBooleanCount> kBooleanNames;
extern const std::array<std::string_view, kNumberCount> kNumberNames;
extern const std::array<std::string_view, kStringCount> kStringNames;

// A standard capability's position in its section, or nothing for an unknown name.
std::optional<std::size_t> boolean_index(std::string_view name);
std::optional<std::size_t> number_index(std::string_view name);
std::optional<std::size_t> string_index(std::string_view name);

}  // namespace run_front_end::terminfo
