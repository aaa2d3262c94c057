#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "byte_reader.h"
#include "file_opener.h"
#include "object_sections.h"

namespace run_front_end::debug_info {

// Where distributions install the debug files of what they ship.
inline constexpr std::string_view kSystemDebugRoot = "/usr/lib/debug";

// A file that holds the debug data of a loaded file, found and checked: its bytes stay
// open while this object lives, and its sections give positions at the loaded file's own
// addresses.
struct SeparateDebugFile {
    std::string path;
    std::unique_ptr<OpenedFile> file;
    ObjectDebugData data;
};

// The build-id that a .note.gnu.build-id section holds (the descriptor of its
// NT_GNU_BUILD_ID note); empty when there is none.
Bytes build_id_of(Bytes note_section);

// What a .gnu_debuglink section says: the debug file's name (a bare name, in the loaded
// file's folder or a folder for debug files) and the CRC-32 of its bytes.
struct DebugLink {
    std::string_view name;
    std::uint32_t crc = 0;
};
std::optional<DebugLink> debug_link_of(Bytes section);

// The debug file of a loaded file that has no DWARF of its own, tried in this order:
//   - by build-id: <debug_root>/.build-id/<first byte in hex>/<the rest in hex>.debug,
//     taken only when its own build-id is the same;
//   - by debug link: the named file in the loaded file's folder, in its ".debug" folder,
//     and in <debug_root> followed by the loaded file's folder, taken only when the CRC-32
//     of its bytes is the one the link records.
// A candidate that fails its check is ignored, never trusted. Nothing when none passes.
std::optional<SeparateDebugFile> find_separate_debug_file(const ObjectDebugData& loaded,
                                                          std::string_view loaded_path,
                                                          const FileOpener& open,
                                                          std::string_view debug_root);

}  // namespace run_front_end::debug_info
