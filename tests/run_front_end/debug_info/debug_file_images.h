/*
 * Builds ELF files byte by byte and serves them through a FileOpener, so readers can be tested
 * without touching the disk. ByteWriter produces raw bytes, which can become the contents of a
 * Section; elf_image joins such sections into one file, and MemoryFiles hands a file out under the
 * path it was added with. The opener refers back to its MemoryFiles, which has to stay alive while
 * the opener is in use.
 */
#pragma once

// Small in-memory files for the tests of the readers of debug data kept outside the
// executable: ELF images holding chosen sections, and a file opener that serves them.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "file_opener.h"

namespace run_front_end::debug_info::testing_images {

using ByteVector = std::vector<std::uint8_t>;

// Appends little-endian values and DWARF's variable-length numbers.
struct ByteWriter {
    ByteVector bytes;

    ByteWriter& u8(std::uint64_t value) { return put(value, 1); }
    ByteWriter& u16(std::uint64_t value) { return put(value, 2); }
    ByteWriter& u32(std::uint64_t value) { return put(value, 4); }
    ByteWriter& u64(std::uint64_t value) { return put(value, 8); }
    // Seven bits go out at a time, lowest first, with the top bit set while more follow: 300
    // becomes 0xac 0x02. The loop tests at its end, so zero still gives one byte.
    ByteWriter& uleb(std::uint64_t value) {
        do {
            std::uint8_t byte = value & 0x7f;
            value >>= 7;
            if (value != 0)
                byte |= 0x80;
            bytes.push_back(byte);
        } while (value != 0);
        return *this;
    }
    // A NUL-terminated text.
    ByteWriter& text(const std::string& value) {
        bytes.insert(bytes.end(), value.begin(), value.end());
        bytes.push_back(0);
        return *this;
    }
    // Keeps the low size bytes and drops the rest, so u8(300) writes 0x2c. size must not exceed 8,
    // as a wider shift of a 64-bit value is undefined.
    ByteWriter& put(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
};

struct Section {
    std::string name;
    ByteVector bytes;
};

// A 64-bit little-endian ELF file of the sections, found by name through its section
// name table.
inline ByteVector elf_image(const std::vector<Section>& sections) {
    ByteWriter names;
    names.u8(0);
    std::vector<std::uint64_t> name_offsets;
    for (const Section& section : sections) {
        name_offsets.push_back(names.bytes.size());
        names.text(section.name);
    }
    const std::uint64_t names_offset_in_table = names.bytes.size();
    names.text(".shstrtab");

    ByteWriter file;
    // Room for the ELF header, which is patched at the end once the table's offset is known.
    file.bytes.resize(64);
    std::vector<std::uint64_t> offsets;
    for (const Section& section : sections) {
        offsets.push_back(file.bytes.size());
        file.bytes.insert(file.bytes.end(), section.bytes.begin(), section.bytes.end());
    }
    const std::uint64_t names_offset = file.bytes.size();
    file.bytes.insert(file.bytes.end(), names.bytes.begin(), names.bytes.end());
    // Aligns the section header table, whose entries hold 8-byte fields.
    while (file.bytes.size() % 8 != 0)
        file.bytes.push_back(0);
    const std::uint64_t table = file.bytes.size();
    // Appends one 64-byte section header. The calls must follow index order, null section first
    // and name table last, to agree with the index patched in below.
    const auto header = [&](std::uint64_t name, std::uint32_t type, std::uint64_t offset,
                            std::uint64_t size) {
        file.u32(name).u32(type).u64(0).u64(0).u64(offset).u64(size).u32(0).u32(0).u64(1).u64(0);
    };
    header(0, 0, 0, 0);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // Type 7 marks a note section, so a reader that searches by type finds it too; 1 is
        // program data, and the name table gets 3, a string table.
        const bool note = sections[i].name.starts_with(".note");
        header(name_offsets[i], note ? 7 : 1, offsets[i], sections[i].bytes.size());
    }
    header(names_offset_in_table, 3, names_offset, names.bytes.size());

    const std::uint8_t ident[] = {0x7f, 'E', 'L', 'F', 2, 1, 1};
    std::copy(std::begin(ident), std::end(ident), file.bytes.begin());
    const auto patch = [&](std::size_t at, std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            file.bytes[at + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(value >> (8 * i));
    };
    patch(0x28, table, 8);
    patch(0x3a, 64, 2);
    patch(0x3c, sections.size() + 2, 2);
    patch(0x3e, sections.size() + 1, 2);
    return file.bytes;
}

// A .note.gnu.build-id section holding `id`.
inline ByteVector build_id_note(const ByteVector& id) {
    ByteWriter note;
    // The name size of 4 counts the NUL after GNU, and type 3 is a build ID.
    note.u32(4).u32(id.size()).u32(3).text("GNU");
    note.bytes.insert(note.bytes.end(), id.begin(), id.end());
    // The padding is not counted in the stated id size: a 5-byte id ends at byte 21 and is padded
    // to 24, while its size stays 5.
    while (note.bytes.size() % 4 != 0)
        note.bytes.push_back(0);
    return note.bytes;
}

// Serves files from memory by path, and remembers which paths were asked for.
class MemoryFiles {
  public:
    // Adding the same path again replaces its bytes.
    void add(const std::string& path, ByteVector bytes) { files_[path] = std::move(bytes); }
    const std::vector<std::string>& asked() const { return asked_; }

    FileOpener opener() {
        return [this](const std::string& path) -> std::unique_ptr<OpenedFile> {
            // Noted before the lookup, so paths that are not found appear too, and repeats are
            // kept.
            asked_.push_back(path);
            const auto found = files_.find(path);
            if (found == files_.end())
                return nullptr;
            return std::make_unique<Held>(found->second);
        };
    }

  private:
    class Held final : public OpenedFile {
      public:
        explicit Held(const ByteVector& bytes) : bytes_(bytes) {}
        Bytes bytes() const override { return bytes_; }

      private:
        // A copy of its own, so an opened file stays valid after its path is replaced or the
        // MemoryFiles is gone.
        ByteVector bytes_;
    };

    std::map<std::string, ByteVector> files_;
    std::vector<std::string> asked_;
};

}  // namespace run_front_end::debug_info::testing_images
