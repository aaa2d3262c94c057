#include "object_sections.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "inflate.h"

namespace run_front_end::debug_info {
namespace {

// The slot of a section the reader uses, by name; nothing for another section or one already
// found.
Bytes* empty_slot(ObjectDebugData& data, std::string_view name) {
    DebugSections& sections = data.sections;
    DebugSections& split = data.split;
    const std::array<std::pair<std::string_view, Bytes*>, 17> slots = {{
        {".debug_info", &sections.info},
        {".debug_abbrev", &sections.abbrev},
        {".debug_line", &sections.line},
        {".debug_line_str", &sections.line_str},
        {".debug_str", &sections.str},
        {".debug_str_offsets", &sections.str_offsets},
        {".debug_addr", &sections.addr},
        {".debug_ranges", &sections.ranges},
        {".debug_rnglists", &sections.rnglists},
        {".debug_info.dwo", &split.info},
        {".debug_abbrev.dwo", &split.abbrev},
        {".debug_str.dwo", &split.str},
        {".debug_str_offsets.dwo", &split.str_offsets},
        {".debug_rnglists.dwo", &split.rnglists},
        {".debug_cu_index", &data.cu_index},
        {kBuildIdSection, &data.build_id_note},
        {kDebugLinkSection, &data.debuglink},
    }};
    for (const auto& [slot_name, slot] : slots) {
        if (slot_name == name && slot->empty())
            return slot;
    }
    return nullptr;
}

// Places a section stored as it is.
void place(ObjectDebugData& data, std::string_view name, Bytes bytes) {
    if (Bytes* slot = empty_slot(data, name))
        *slot = bytes;
}

// Places a section that the file holds as a zlib stream: its inflated bytes, kept by `data`.
// Only a section the reader uses is inflated; one that does not inflate whole stays empty.
void place_inflated(ObjectDebugData& data, std::string_view name, Bytes stream,
                    std::uint64_t size) {
    Bytes* slot = empty_slot(data, name);
    if (slot == nullptr)
        return;
    Inflated inflated = inflate_zlib(stream, size);
    if (!inflated.ok())
        return;
    auto buffer = std::make_shared<const std::vector<std::uint8_t>>(std::move(inflated.bytes));
    *slot = Bytes(*buffer);
    data.inflated.push_back(std::move(buffer));
}

// A section in the older GNU form, named ".zdebug_..." for ".debug_...": "ZLIB", the inflated
// size as 8 big-endian bytes, then the zlib stream.
void place_gnu_compressed(ObjectDebugData& data, std::string_view name, Bytes bytes) {
    if (bytes.size() < 12 || bytes[0] != 'Z' || bytes[1] != 'L' || bytes[2] != 'I' ||
        bytes[3] != 'B') {
        return;
    }
    std::uint64_t size = 0;
    for (std::size_t i = 4; i < 12; ++i)
        size = (size << 8) | bytes[i];
    const std::string plain_name = "." + std::string(name.substr(2));
    place_inflated(data, plain_name, bytes.subspan(12), size);
}

// A section with the ELF flag SHF_COMPRESSED: a compression header (Elf32_Chdr, Elf64_Chdr)
// then the compressed bytes. Only zlib (type 1) is read; Debian 12's tools cannot write zstd.
void place_elf_compressed(ObjectDebugData& data, std::string_view name, Bytes bytes,
                          std::size_t word) {
    constexpr std::uint32_t kZlib = 1;
    ByteReader header(bytes);
    const std::uint32_t type = header.u32();
    if (word == 8)
        header.skip(4);  // reserved
    const std::uint64_t size = header.unsigned_of(word);
    header.skip(word);  // alignment
    if (header.ok() && type == kZlib)
        place_inflated(data, name, bytes.subspan(header.offset()), size);
}

// Sections of other names than ".debug_*" that the reader wants.
bool leads_elsewhere(std::string_view name) {
    return name == kBuildIdSection || name == kDebugLinkSection;
}

// The bytes [offset, offset + size) of `file`, or nothing when they are not all in it.
std::optional<Bytes> range_of(Bytes file, std::uint64_t offset, std::uint64_t size) {
    if (offset > file.size() || size > file.size() - offset)
        return std::nullopt;
    return file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

std::optional<ObjectDebugData> elf_sections(Bytes file) {
    constexpr std::uint8_t kClass32 = 1, kClass64 = 2, kLittleEndian = 1;
    constexpr std::uint32_t kNoBits = 8;
    constexpr std::uint64_t kCompressed = 0x800;
    ByteReader header(file);
    header.skip(4);  // the magic, checked by the caller
    const std::uint8_t word_class = header.u8();
    const std::uint8_t encoding = header.u8();
    if (!header.ok() || (word_class != kClass32 && word_class != kClass64) ||
        encoding != kLittleEndian) {
        return std::nullopt;
    }
    const std::size_t word = word_class == kClass64 ? 8 : 4;
    header.seek(word == 8 ? 0x28 : 0x20);
    const std::uint64_t table = header.unsigned_of(word);
    header.seek(word == 8 ? 0x3a : 0x2e);
    const std::uint16_t entry_size = header.u16();
    std::uint64_t count = header.u16();
    const std::uint16_t names_index = header.u16();
    const std::size_t wanted_entry = word == 8 ? 64 : 40;
    if (!header.ok() || entry_size < wanted_entry)
        return std::nullopt;

    struct Section {
        std::uint32_t name = 0;
        std::uint32_t type = 0;
        std::uint64_t flags = 0;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };
    const auto section = [&](std::uint64_t index) {
        ByteReader entry(file, table + index * entry_size);
        Section s;
        s.name = entry.u32();
        s.type = entry.u32();
        s.flags = entry.unsigned_of(word);
        entry.skip(word);  // address
        s.offset = entry.unsigned_of(word);
        s.size = entry.unsigned_of(word);
        return entry.ok() ? std::optional<Section>(s) : std::nullopt;
    };
    // A file with very many sections keeps their count in the first section's size.
    if (count == 0) {
        const std::optional<Section> first = section(0);
        if (!first)
            return std::nullopt;
        count = first->size;
    }
    if (table > file.size() || count > (file.size() - table) / entry_size)
        return std::nullopt;
    const std::optional<Section> names_section = section(names_index);
    if (!names_section)
        return std::nullopt;
    const std::optional<Bytes> names = range_of(file, names_section->offset, names_section->size);
    if (!names)
        return std::nullopt;

    ObjectDebugData data;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::optional<Section> s = section(i);
        if (!s || s->type == kNoBits)
            continue;
        const std::string_view name = text_at(*names, s->name);
        const bool gnu_compressed = name.starts_with(".zdebug_");
        if (!name.starts_with(".debug_") && !gnu_compressed && !leads_elsewhere(name))
            continue;
        const std::optional<Bytes> bytes = range_of(file, s->offset, s->size);
        if (!bytes)
            continue;
        if ((s->flags & kCompressed) != 0)
            place_elf_compressed(data, name, *bytes, word);
        else if (gnu_compressed)
            place_gnu_compressed(data, name, *bytes);
        else
            place(data, name, *bytes);
    }
    return data;
}

std::optional<ObjectDebugData> pe_sections(Bytes file) {
    constexpr std::uint16_t kPe32 = 0x10b, kPe32Plus = 0x20b;
    constexpr std::uint64_t kSymbolRecord = 18;
    ByteReader dos(file, 0x3c);
    const std::uint32_t pe_offset = dos.u32();
    ByteReader headers(file, pe_offset);
    const std::uint32_t signature = headers.u32();
    headers.skip(2);  // machine
    const std::uint16_t section_count = headers.u16();
    headers.skip(4);  // time stamp
    const std::uint32_t symbol_table = headers.u32();
    const std::uint32_t symbol_count = headers.u32();
    const std::uint16_t optional_size = headers.u16();
    headers.skip(2);  // characteristics
    const std::size_t optional_start = headers.offset();
    const std::uint16_t magic = headers.u16();
    if (!dos.ok() || !headers.ok() || signature != 0x00004550 ||
        (magic != kPe32 && magic != kPe32Plus)) {
        return std::nullopt;
    }
    ObjectDebugData data;
    ByteReader base(file, optional_start + (magic == kPe32Plus ? 24 : 28));
    data.link_base = base.unsigned_of(magic == kPe32Plus ? 8 : 4);
    if (!base.ok())
        return std::nullopt;
    // Long section names are "/" and an offset into the string table after the symbols.
    const std::uint64_t strings_offset =
        std::uint64_t{symbol_table} + std::uint64_t{symbol_count} * kSymbolRecord;
    const Bytes strings = symbol_table != 0 && strings_offset <= file.size()
                              ? file.subspan(static_cast<std::size_t>(strings_offset))
                              : Bytes();

    ByteReader table(file, optional_start + optional_size);
    for (std::uint16_t i = 0; i < section_count && table.ok(); ++i) {
        const Bytes raw_name = table.take(8);
        const std::uint32_t virtual_size = table.u32();
        table.skip(4);  // virtual address
        const std::uint32_t raw_size = table.u32();
        const std::uint32_t raw_offset = table.u32();
        table.skip(16);  // relocations, line numbers, characteristics
        if (!table.ok())
            break;
        std::string_view name(reinterpret_cast<const char*>(raw_name.data()), raw_name.size());
        name = name.substr(0, name.find('\0'));
        if (name.starts_with('/')) {
            std::uint64_t offset = 0;
            for (const char c : name.substr(1)) {
                if (c < '0' || c > '9' || offset > 0xffffffffu)
                    break;
                offset = offset * 10 + static_cast<std::uint64_t>(c - '0');
            }
            name = text_at(strings, offset);
        }
        const bool gnu_compressed = name.starts_with(".zdebug_");
        if (!name.starts_with(".debug_") && !gnu_compressed && !leads_elsewhere(name))
            continue;
        // The raw size is rounded up to the file alignment; the virtual size is the data's.
        const std::uint32_t size =
            virtual_size != 0 && virtual_size < raw_size ? virtual_size : raw_size;
        const std::optional<Bytes> bytes = range_of(file, raw_offset, size);
        if (bytes && gnu_compressed)
            place_gnu_compressed(data, name, *bytes);
        else if (bytes)
            place(data, name, *bytes);
    }
    return data;
}

}  // namespace

std::optional<ObjectDebugData> find_debug_sections(Bytes file) {
    if (file.size() >= 4 && file[0] == 0x7f && file[1] == 'E' && file[2] == 'L' && file[3] == 'F')
        return elf_sections(file);
    if (file.size() >= 2 && file[0] == 'M' && file[1] == 'Z')
        return pe_sections(file);
    return std::nullopt;
}

}  // namespace run_front_end::debug_info
