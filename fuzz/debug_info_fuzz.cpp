// Fuzzes the DWARF reader with hostile bytes, two ways: the input as a whole executable file
// (ELF or PE/COFF headers, then whatever sections they point at), and the input cut into the
// sections themselves, so that the line programs, entries and range lists get exercised
// without the file headers in the way. Lookups then run at addresses the input names. As a
// whole file, the input is also every other file its debug data leads to: the separate
// debug file of a build-id or debug link, and the .dwo file or .dwp package of its skeleton
// units, whose split units and package index are then read from its own .dwo sections.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "file_opener.h"
#include "object_sections.h"
#include "package_index.h"
#include "separate_debug_file.h"
#include "source_lookup.h"
#include "split_units.h"

using namespace run_front_end::debug_info;

namespace {

class InputFile final : public OpenedFile {
  public:
    explicit InputFile(Bytes bytes) : bytes_(bytes) {}
    Bytes bytes() const override { return bytes_; }

  private:
    Bytes bytes_;
};

void look_up(const DebugSections& sections, Bytes addresses, SplitUnits* split = nullptr) {
    SourceLookup lookup(sections, split);
    ByteReader reader(addresses);
    for (int i = 0; i < 8 && reader.remaining() >= 8; ++i)
        (void)lookup.frames_at(reader.u64());
    (void)lookup.frames_at(0);
    (void)lookup.frames_at(0x1000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    if (const auto file = find_debug_sections(input)) {
        const Bytes addresses = input.last(std::min<std::size_t>(size, 64));
        look_up(file->sections, addresses);
        const FileOpener open_input = [input](const std::string&) {
            return std::make_unique<InputFile>(input);
        };
        if (const auto separate = find_separate_debug_file(*file, "/bin/x", open_input, "/d"))
            look_up(separate->data.sections, addresses);
        SplitUnits split("/bin/x", open_input);
        look_up(file->sections, addresses, &split);
        if (const auto index = PackageIndex::read(file->cu_index)) {
            ByteReader id(addresses);
            (void)index->unit_sections(file->split, id.u64());
        }
    }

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
