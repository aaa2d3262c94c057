/*
 * Locates the file that holds an executable's debug data, from the two hints the executable
 * carries. The build-id note and the debug link are each decoded, turned into paths, and tried
 * through one shared step that opens the file, looks for DWARF and runs the check that belongs to
 * the hint. The link is consulted only when the build-id yields nothing, and failure at any stage
 * is an empty result.
 */
#include "separate_debug_file.h"

#include <algorithm>
#include <vector>

#include "crc32.h"
#include "file_paths.h"

namespace run_front_end::debug_info {
namespace {

constexpr std::uint32_t kNoteGnuBuildId = 3;
// Build-ids are 8 to 20 bytes as linkers make them; a longer one is not taken for a path.
constexpr std::size_t kLongestBuildId = 64;

// Two digits for each byte, high half first, so leading zeros stay: 0x0F gives "0f".
std::string hex_of(Bytes bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// The candidate at `path` with its debug data, when it has DWARF and passes `check`.
template <typename Check>
std::optional<SeparateDebugFile> candidate(const std::string& path, const FileOpener& open,
                                           Check&& check) {
    std::unique_ptr<OpenedFile> file = open(path);
    if (!file)
        return std::nullopt;
    std::optional<ObjectDebugData> data = find_debug_sections(file->bytes());
    // The check runs last, so a CRC over a whole file is computed only when that file has DWARF.
    if (!data || data->sections.info.empty() || !check(file->bytes(), *data))
        return std::nullopt;
    // The sections can point into the file's bytes, so both go out together; moving the pointer
    // leaves the opened file where it is.
    return SeparateDebugFile{path, std::move(file), std::move(*data)};
}

// A separator or ".." would lead out of the folders that the link is searched in.
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

Bytes build_id_of(Bytes note_section) {
    // Notes: name size, descriptor size, type, then the name and the descriptor, each
    // padded to 4 bytes.
    ByteReader reader(note_section);
    while (reader.ok() && reader.remaining() >= 12) {
        const std::uint32_t name_size = reader.u32();
        const std::uint32_t descriptor_size = reader.u32();
        const std::uint32_t type = reader.u32();
        const Bytes name = reader.take(name_size);
        // The outer remainder turns a padding of 4 into 0: a size of 5 skips 3 bytes, a size of 8
        // none.
        reader.skip((4 - name_size % 4) % 4);
        const Bytes descriptor = reader.take(descriptor_size);
        reader.skip((4 - descriptor_size % 4) % 4);
        // The explicit length keeps the terminating zero, which the note's name size counts.
        const std::string_view gnu("GNU", 4);
        if (reader.ok() && type == kNoteGnuBuildId && name.size() == gnu.size() &&
            std::equal(name.begin(), name.end(), gnu.begin())) {
            return descriptor;
        }
    }
    return {};
}

std::optional<DebugLink> debug_link_of(Bytes section) {
    ByteReader reader(section);
    DebugLink link;
    // "app.debug" and its terminator take 10 bytes, so the CRC is read at offset 12.
    link.name = reader.cstring();
    // The CRC stands at the next multiple of 4.
    reader.seek((reader.offset() + 3) / 4 * 4);
    link.crc = reader.u32();
    if (!reader.ok() || !is_plain_name(link.name))
        return std::nullopt;
    return link;
}

std::optional<SeparateDebugFile> find_separate_debug_file(const ObjectDebugData& loaded,
                                                          std::string_view loaded_path,
                                                          const FileOpener& open,
                                                          std::string_view debug_root) {
    const Bytes build_id = build_id_of(loaded.build_id_note);
    // Two bytes are the least that fill both folder and file name: ab cd ef gives
    // .build-id/ab/cdef.debug.
    if (build_id.size() >= 2 && build_id.size() <= kLongestBuildId && !debug_root.empty()) {
        const std::string path =
            joined_path(debug_root, ".build-id/" + hex_of(build_id.first(1)) + "/" +
                                        hex_of(build_id.subspan(1)) + ".debug");
        auto same_build = [&](Bytes, const ObjectDebugData& data) {
            // Without a build-id of its own the candidate gives an empty range, which cannot equal
            // the non-empty one sought.
            const Bytes own = build_id_of(data.build_id_note);
            return std::equal(own.begin(), own.end(), build_id.begin(), build_id.end());
        };
        if (auto found = candidate(path, open, same_build))
            return found;
    }

    const std::optional<DebugLink> link = debug_link_of(loaded.debuglink);
    if (!link)
        return std::nullopt;
    const std::string_view folder = folder_of(loaded_path);
    std::vector<std::string> paths = {
        joined_path(folder, link->name),
        joined_path(joined_path(folder, ".debug"), link->name),
    };
    // The system's tree of debug files mirrors the folders of the files they belong to.
    if (!debug_root.empty() && folder.starts_with('/'))
        paths.push_back(std::string(debug_root) + joined_path(folder, link->name));
    auto same_crc = [&](Bytes bytes, const ObjectDebugData&) { return crc32(bytes) == link->crc; };
    for (const std::string& path : paths) {
        if (auto found = candidate(path, open, same_crc))
            return found;
    }
    return std::nullopt;
}

}  // namespace run_front_end::debug_info
