/*
 * Checks that compressed debug sections in object files are inflated when the reader uses them and
 * left out when they cannot be inflated. The byte helpers build a zlib stream, a compression
 * header goes in front of it, and elf_file or pe_file wraps the sections in a minimal file.
 * cases() combines these into good and broken inputs; the test passes each file to
 * find_debug_sections and compares the section contents and the number of inflated buffers.
 * Offsets are taken from the current size while bytes are appended, so the order of the writes
 * fixes the layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "object_sections.h"

namespace run_front_end::debug_info {
namespace {

using ByteList = std::vector<std::uint8_t>;

// Byte `i` of `value`, little-endian; zero past its eight bytes (a wider field's padding).
std::uint8_t byte_of(std::uint64_t value, std::size_t i) {
    // Shifting a 64-bit value by 64 or more is undefined, so this check is what lets put write 24
    // zero bytes in one call.
    return static_cast<std::uint8_t>(i < 8 ? value >> (8 * i) : 0);
}
void put(ByteList& out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(byte_of(value, i));
}
// Overwrites existing bytes and never grows the vector, so the caller must have made room up to at
// + size.
void put_at(ByteList& out, std::size_t at, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        out[at + i] = byte_of(value, i);
}
void append(ByteList& out, const ByteList& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
ByteList bytes_of(const std::string& text) {
    return ByteList(text.begin(), text.end());
}

// A zlib stream of one stored block (as zlib's level 0 writes it).
ByteList stored_stream(const ByteList& data) {
    // Two bytes of zlib header, then the byte that marks a final, stored block.
    ByteList out = {0x78, 0x01, 0x01};
    // A stored block gives its length in 16 bits and then the complement of it: 23 bytes become
    // 0x0017 and 0xffe8. The data must therefore stay below 65536 bytes.
    put(out, data.size(), 2);
    put(out, ~data.size() & 0xffff, 2);
    append(out, data);
    // Adler-32 over the uncompressed data: a starts at 1 and sums the bytes, b sums the successive
    // values of a, both modulo 65521.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = (b << 16) | a;
    // The checksum goes out high byte first, unlike the little-endian lengths above.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(adler >> shift));
    return out;
}

struct Section {
    std::string name;
    ByteList bytes;
    bool compressed_flag = false;  // ELF's SHF_COMPRESSED
};

// A little-endian 64-bit ELF file with these sections (and its section name table).
ByteList elf_file(const std::vector<Section>& sections) {
    ByteList file(64, 0);
    file[0] = 0x7f;
    file[1] = 'E';
    file[2] = 'L';
    file[3] = 'F';
    file[4] = 2;  // 64 bits
    file[5] = 1;  // little-endian
    file[6] = 1;
    // Offset 0 has to be an empty name, which the null section refers to.
    ByteList names(1, 0);
    std::vector<std::pair<std::size_t, std::size_t>> places;  // offset, size
    for (const Section& section : sections) {
        // Recorded before the append, while the file size is still the section's start.
        places.push_back({file.size(), section.bytes.size()});
        append(file, section.bytes);
    }
    const std::size_t names_offset = file.size();
    std::vector<std::size_t> name_offsets;
    for (const Section& section : sections) {
        name_offsets.push_back(names.size());
        append(names, bytes_of(section.name));
        names.push_back(0);
    }
    const std::size_t table_name = names.size();
    append(names, bytes_of(".shstrtab"));
    names.push_back(0);
    append(file, names);
    const std::size_t table = file.size();
    file.resize(file.size() + 64, 0);  // the null section
    // One pass more than there are sections: the last writes the header of the name table itself.
    // The conditionals also keep i from running past name_offsets, places and sections in that
    // pass.
    for (std::size_t i = 0; i <= sections.size(); ++i) {
        const bool last = i == sections.size();
        // A header is 64 bytes: 4 + 4 + 8 + 8 + 8 + 8 for name, type, flags, address, offset and
        // size, then 24 zero bytes for the remaining fields.
        put(file, last ? table_name : name_offsets[i], 4);
        put(file, last ? 3 : 1, 4);  // string table, program data
        put(file, !last && sections[i].compressed_flag ? 0x800 : 0, 8);
        put(file, 0, 8);
        put(file, last ? names_offset : places[i].first, 8);
        put(file, last ? names.size() : places[i].second, 8);
        put(file, 0, 24);
    }
    // The ELF header can be completed only now that the table's offset is known. The count adds
    // the null section and the name table, so three sections give 5 headers with the name table at
    // index 4.
    put_at(file, 0x28, table, 8);
    put_at(file, 0x3a, 64, 2);
    put_at(file, 0x3c, sections.size() + 2, 2);
    put_at(file, 0x3e, sections.size() + 1, 2);
    return file;
}

// A PE32+ file with these sections, their long names in the COFF string table.
ByteList pe_file(const std::vector<Section>& sections) {
    // Size of the PE32+ optional header without data directories.
    constexpr std::size_t kOptionalSize = 112;
    ByteList file(0x40, 0);
    file[0] = 'M';
    file[1] = 'Z';
    put_at(file, 0x3c, 0x40, 4);
    // The explicit length keeps the two NUL bytes, at which a plain C string would end.
    append(file, bytes_of(std::string("PE\0\0", 4)));
    put(file, 0x8664, 2);
    put(file, sections.size(), 2);
    put(file, 0, 4);
    const std::size_t symbol_table_field = file.size();
    put(file, 0, 8);  // symbol table offset (set below), no symbols
    put(file, kOptionalSize, 2);
    put(file, 0, 2);
    const std::size_t optional_start = file.size();
    file.resize(optional_start + kOptionalSize, 0);
    put_at(file, optional_start, 0x20b, 2);
    put_at(file, optional_start + 24, 0x140000000, 8);
    const std::size_t section_table = file.size();
    file.resize(section_table + 40 * sections.size(), 0);
    // The first four bytes are for the table's own size, so the first name is at offset 4.
    ByteList strings(4, 0);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::size_t entry = section_table + 40 * i;
        // The name field has only eight bytes, so it holds a slash and the decimal offset of the
        // name in the string table: /4 for the first section, then /16 after the 12 bytes of
        // .debug_info and its NUL.
        const std::string short_name = "/" + std::to_string(strings.size());
        std::copy(short_name.begin(), short_name.end(),
                  file.begin() + static_cast<std::ptrdiff_t>(entry));
        append(strings, bytes_of(sections[i].name));
        strings.push_back(0);
        put_at(file, entry + 8, sections[i].bytes.size(), 4);
        put_at(file, entry + 16, sections[i].bytes.size(), 4);
        put_at(file, entry + 20, file.size(), 4);
        append(file, sections[i].bytes);
    }
    put_at(strings, 0, strings.size(), 4);
    // The string table is looked for right after the symbol table; with no symbols both start at
    // the same offset.
    put_at(file, symbol_table_field, file.size(), 4);
    append(file, strings);
    return file;
}

enum class Kind { elf, pe };

// A compressed .debug_str in one form, beside a plain .debug_info and a compressed section
// that the reader does not use.
struct Case {
    const char* name;
    Kind kind;
    std::vector<Section> sections;
    std::string expected_str;  // empty: the section is left out
};

// The length is given because the text holds NULs: 8 + 5 + 10 = 23 bytes, the last NUL included.
const std::string kStrings = std::string("refresh\0card\0dashboard\0", 23);

// The ELF compression header takes 24 bytes: type, 4 reserved bytes, uncompressed size and
// alignment. Type 1 is zlib and type 2 is zstd.
ByteList elf_header_then(std::uint32_t type, const ByteList& stream) {
    ByteList out;
    put(out, type, 4);
    put(out, 0, 4);
    put(out, kStrings.size(), 8);
    put(out, 1, 8);
    append(out, stream);
    return out;
}

// The size is big-endian here, and it is a parameter so that a case can state a wrong one.
ByteList gnu_header_then(std::uint64_t size, const ByteList& stream) {
    ByteList out = bytes_of("ZLIB");
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(size >> shift));
    append(out, stream);
    return out;
}

std::vector<Case> cases() {
    const ByteList stream = stored_stream(bytes_of(kStrings));
    ByteList damaged = stream;
    // Flips one bit in the checksum's last byte. The block itself stays readable, so only a check
    // of the Adler-32 value can reject it.
    damaged.back() ^= 1;
    const Section info = {".debug_info", bytes_of("info"), false};
    // Sound compressed data in sections the reader has no use for; inflating one would raise the
    // count in the test from 1 to 2.
    const Section unused_elf = {".debug_frame", elf_header_then(1, stream), true};
    const Section unused_gnu = {".zdebug_frame", gnu_header_then(kStrings.size(), stream), false};
    ByteList no_magic = gnu_header_then(kStrings.size(), stream);
    no_magic[0] = 'X';
    // A section that cannot be inflated is expected to come out empty while .debug_info is still
    // read. The zstd case carries the same zlib stream as the first one, so the type number has to
    // rule it out. The wrong size is 24 where the stream yields 23.
    return {
        {"ELF zlib",
         Kind::elf,
         {info, {".debug_str", elf_header_then(1, stream), true}, unused_elf},
         kStrings},
        {"ELF GNU form",
         Kind::elf,
         {info, {".zdebug_str", gnu_header_then(kStrings.size(), stream), false}, unused_gnu},
         kStrings},
        {"PE GNU form",
         Kind::pe,
         {info, {".zdebug_str", gnu_header_then(kStrings.size(), stream), false}, unused_gnu},
         kStrings},
        {"ELF zstd", Kind::elf, {info, {".debug_str", elf_header_then(2, stream), true}}, ""},
        {"ELF damaged stream",
         Kind::elf,
         {info, {".debug_str", elf_header_then(1, damaged), true}},
         ""},
        {"PE damaged stream",
         Kind::pe,
         {info, {".zdebug_str", gnu_header_then(kStrings.size(), damaged), false}},
         ""},
        {"GNU form with a wrong size",
         Kind::elf,
         {info, {".zdebug_str", gnu_header_then(kStrings.size() + 1, stream), false}},
         ""},
        {"GNU form without its magic", Kind::elf, {info, {".zdebug_str", no_magic, false}}, ""},
    };
}

TEST(CompressedSections, AreInflatedOnlyWhenReadAndWhole) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const ByteList file = c.kind == Kind::elf ? elf_file(c.sections) : pe_file(c.sections);
        // A copy of the data keeps the inflated bytes after the original is gone.
        std::optional<ObjectDebugData> data;
        {
            const std::optional<ObjectDebugData> found = find_debug_sections(file);
            // Holds for the broken inputs too: a bad section must not make the whole lookup fail.
            ASSERT_TRUE(found.has_value());
            data = *found;
        }
        const DebugSections& sections = data->sections;
        EXPECT_EQ(std::string(sections.info.begin(), sections.info.end()), "info");
        EXPECT_EQ(std::string(sections.str.begin(), sections.str.end()), c.expected_str);
        // The section the reader does not use stays compressed.
        EXPECT_EQ(data->inflated.size(), c.expected_str.empty() ? 0u : 1u);
    }
}

}  // namespace
}  // namespace run_front_end::debug_info
