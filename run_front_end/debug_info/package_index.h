#pragma once

#include <cstdint>
#include <optional>

#include "byte_reader.h"
#include "object_sections.h"

namespace run_front_end::debug_info {

// The unit index of a package of split units (.debug_cu_index of a .dwp file, version 2 as
// binutils' dwp writes it for DWARF 4, or 5): for each unit, by its id, where its part of
// each section lies.
class PackageIndex {
  public:
    // Nothing when the index is not one of these versions or does not fit its section.
    static std::optional<PackageIndex> read(Bytes cu_index);

    // The package's sections cut to the contributions of the unit with `dwo_id` (its
    // entries, abbreviations, string offsets and, in version 5, range lists), so that they
    // read as the sections of the unit's own .dwo file would; the strings stay whole.
    // Nothing when the index has no such unit or a contribution lies outside its section.
    std::optional<DebugSections> unit_sections(const DebugSections& package,
                                               std::uint64_t dwo_id) const;

  private:
    Bytes index_;
    std::uint32_t version_ = 0;
    std::uint32_t columns_ = 0;
    std::uint32_t units_ = 0;
    std::uint32_t slots_ = 0;
};

}  // namespace run_front_end::debug_info
