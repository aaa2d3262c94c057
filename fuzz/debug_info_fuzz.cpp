// Fuzzes the DWARF reader with hostile bytes, two ways: the input as a whole executable file
// (ELF or PE/COFF headers, then whatever sections they point at), and the input cut into the
// sections themselves, so that the line programs, entries and range lists get exercised
// without the file headers in the way. Lookups then run at addresses the input names.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "byte_reader.h"
#include "object_sections.h"
#include "source_lookup.h"

using namespace run_front_end::debug_info;

namespace {

void look_up(const DebugSections& sections, Bytes addresses) {
    SourceLookup lookup(sections);
    ByteReader reader(addresses);
    for (int i = 0; i < 8 && reader.remaining() >= 8; ++i)
        (void)lookup.frames_at(reader.u64());
    (void)lookup.frames_at(0);
    (void)lookup.frames_at(0x1000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    if (const auto file = find_debug_sections(input))
        look_up(file->sections, input.last(std::min<std::size_t>(size, 64)));

    // The input as sections: a byte of flags, then per section a two-byte length and its
    // bytes, in the order below; the rest are addresses to look up.
    ByteReader reader(input);
    DebugSections sections;
    Bytes* const slots[] = {&sections.info,     &sections.abbrev, &sections.line,
                            &sections.line_str, &sections.str,    &sections.str_offsets,
                            &sections.addr,     &sections.ranges, &sections.rnglists};
    const std::uint8_t present = reader.u8();
    for (std::size_t i = 0; i < std::size(slots); ++i) {
        if (i < 8 && (present & (1u << i)) == 0)
            continue;
        *slots[i] = reader.take(reader.u16());
    }
    look_up(sections, input.subspan(reader.offset()));
    return 0;
}
