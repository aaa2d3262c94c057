#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "byte_reader.h"

namespace run_front_end::debug_info {

// The DWARF sections of one executable file; a section the file lacks stays empty.
struct DebugSections {
    Bytes info;
    Bytes abbrev;
    Bytes line;
    Bytes line_str;
    Bytes str;
    Bytes str_offsets;
    Bytes addr;
    Bytes ranges;    // DWARF 4 and older
    Bytes rnglists;  // DWARF 5
};

// Names of sections that lead to debug data in other files.
inline constexpr const char* kBuildIdSection = ".note.gnu.build-id";
inline constexpr const char* kDebugLinkSection = ".gnu_debuglink";

// An executable file's DWARF sections and the base its addresses are linked for: the
// preferred image base of a PE file (DWARF there holds full virtual addresses), 0 for ELF.
// The sections that the file holds compressed point into `inflated`, which this data (and
// every copy of it) keeps: keep it as long as anything reads them.
struct ObjectDebugData {
    DebugSections sections;
    std::uint64_t link_base = 0;
    // The sections of a file of split units (a .dwo file) or of a package of them (.dwp):
    // ".debug_info.dwo" and so on. A package indexes its units in `cu_index`.
    DebugSections split;
    Bytes cu_index;
    // Where a file without debug data of its own says its debug data is: its build-id note
    // (the whole .note.gnu.build-id section) and its .gnu_debuglink section. Empty without.
    Bytes build_id_note;
    Bytes debuglink;
    // The inflated bytes of the sections the file holds compressed.
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> inflated;
};

// Finds the sections in a little-endian ELF (32 or 64 bits) or PE/COFF (PE32, PE32+) file
// image. Nothing for a file of another kind or with headers out of bounds. Compressed
// sections are inflated: ELF's SHF_COMPRESSED ones with zlib (as `-gz` or `objcopy
// --compress-debug-sections` write them), and the older GNU ".zdebug_*" form, in ELF and in
// PE files (MinGW-w64's objcopy writes it). Sections that have no bytes in the file, are
// compressed another way (zstd), or fail to inflate whole are left empty. A PE file keeps
// long section names such as ".debug_info" in its COFF string table, so one stripped of that
// table has no DWARF sections to find.
std::optional<ObjectDebugData> find_debug_sections(Bytes file);

}  // namespace run_front_end::debug_info
