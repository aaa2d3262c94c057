#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "file_opener.h"
#include "platform.h"

namespace run_front_end::debug_info {
class SourceLookup;
struct ObjectDebugData;
struct SeparateDebugFile;
class SplitUnits;
}  // namespace run_front_end::debug_info

namespace run_front_end::platform {

// The source positions of one loaded executable file (the program or a library), from the
// DWARF data in its file or in the files it leads to: a separate debug file (by build-id
// or .gnu_debuglink) when it has none of its own, and the split units of -gsplit-dwarf (a
// .dwp package beside it, .dwo files). Both back ends make one per file the
// first time a frame of that file needs it, and keep it.
class ModulePositions {
  public:
    // `file` is the whole file's bytes, which must outlive this object; `path` is where it
    // was loaded from, and `open` opens the other files its debug data leads to. A file
    // without debug data that can be found (stripped, or of no known kind) gives no
    // positions.
    ModulePositions(std::span<const std::uint8_t> file, std::string path,
                    debug_info::FileOpener open);
    ~ModulePositions();
    ModulePositions(const ModulePositions&) = delete;
    ModulePositions& operator=(const ModulePositions&) = delete;

    // The base the file's addresses are linked for: the preferred image base of a PE
    // file, 0 for ELF.
    std::uint64_t link_base() const { return link_base_; }

    // Appends `frame` to `frames`, with its position, preceded by one frame for each
    // routine inlined at its address (innermost first, each at its own position).
    // `link_address` is the address the frame is looked up at (detail::lookup_address) as
    // linked.
    void append_frames(std::vector<StackFrame>& frames, StackFrame frame,
                       std::uint64_t link_address);

    // How many units' data the lookups have read so far: a lookup that changes it has read
    // the file (and the back end gives the pages it read back).
    std::uint64_t units_read() const;

  private:
    std::unique_ptr<debug_info::ObjectDebugData> data_;
    std::unique_ptr<debug_info::SeparateDebugFile> debug_file_;
    std::unique_ptr<debug_info::SplitUnits> split_units_;
    std::unique_ptr<debug_info::SourceLookup> lookup_;
    std::uint64_t link_base_ = 0;
};

// A demangled routine name without the suffixes that the compiler adds to the copies it
// makes of a routine, such as " [clone .cold]" or " [clone .isra.0]".
std::string routine_name(const char* symbol);

}  // namespace run_front_end::platform
