/*
 * Turns a code address of one loaded file into source positions, with extra stack frames for
 * inlined routines. The constructor settles once where the debug data comes from, the file itself
 * or a separate debug file, and builds the lookup on it. Each early return there leaves the lookup
 * null, and append_frames then passes its frame on without a position.
 */
#include "source_positions.h"

#include <string_view>
#include <utility>

#include "demangle.h"
#include "object_sections.h"
#include "separate_debug_file.h"
#include "source_lookup.h"
#include "split_units.h"

namespace run_front_end::platform {

ModulePositions::ModulePositions(std::span<const std::uint8_t> file, std::string path,
                                 debug_info::FileOpener open) {
    std::optional<debug_info::ObjectDebugData> data = debug_info::find_debug_sections(file);
    if (!data)
        return;
    data_ = std::make_unique<debug_info::ObjectDebugData>(std::move(*data));
    // Taken from the loaded file before any early return, so it holds even when no debug info is
    // found.
    link_base_ = data_->link_base;
    const debug_info::DebugSections* sections = &data_->sections;
    if (sections->info.empty() && open) {
        std::optional<debug_info::SeparateDebugFile> found =
            debug_info::find_separate_debug_file(*data_, path, open, debug_info::kSystemDebugRoot);
        if (!found)
            return;
        debug_file_ = std::make_unique<debug_info::SeparateDebugFile>(std::move(*found));
        sections = &debug_file_->data.sections;
    }
    if (sections->info.empty())
        return;
    // path and open are moved only here, after the search for a separate file has used them. The
    // lookup keeps company with a raw pointer to split_units_, which is declared before it and so
    // destroyed after it.
    split_units_ = std::make_unique<debug_info::SplitUnits>(std::move(path), std::move(open));
    lookup_ = std::make_unique<debug_info::SourceLookup>(*sections, split_units_.get());
}

// Defined here, where the types the header only declares are complete, as unique_ptr needs to
// delete them.
ModulePositions::~ModulePositions() = default;

void ModulePositions::append_frames(std::vector<StackFrame>& frames, StackFrame frame,
                                    std::uint64_t link_address) {
    std::vector<debug_info::SourceFrame> sources;
    if (lookup_)
        sources = lookup_->frames_at(link_address);
    if (sources.empty()) {
        frames.push_back(std::move(frame));
        return;
    }
    // The inlined routines: named by the debug data, at the same address, with no start of
    // their own.
    for (std::size_t i = 0; i + 1 < sources.size(); ++i) {
        StackFrame inlined;
        inlined.address = frame.address;
        inlined.exact = frame.exact;
        inlined.symbol =
            sources[i].mangled ? routine_name(sources[i].routine.c_str()) : sources[i].routine;
        inlined.file = std::move(sources[i].file);
        inlined.line = sources[i].line;
        inlined.column = sources[i].column;
        inlined.inlined = true;
        inlined.in_program = frame.in_program;
        frames.push_back(std::move(inlined));
    }
    // The routine that holds the code keeps the symbol table's name when it has one.
    debug_info::SourceFrame& outer = sources.back();
    if (frame.symbol.empty() && !outer.routine.empty())
        frame.symbol = outer.mangled ? routine_name(outer.routine.c_str()) : outer.routine;
    frame.file = std::move(outer.file);
    frame.line = outer.line;
    frame.column = outer.column;
    frames.push_back(std::move(frame));
}

std::uint64_t ModulePositions::units_read() const {
    return lookup_ ? lookup_->units_read() : 0;
}

std::string routine_name(const char* symbol) {
    std::string name = demangle_symbol(symbol);
    constexpr std::string_view kClone = " [clone ";
    for (;;) {
        const std::size_t at = name.rfind(kClone);
        // Only a suffix that closes the name is cut, the last one first: "f() [clone .isra.0]
        // [clone .cold]" takes two rounds to become "f()".
        if (at == std::string::npos || name.find(']', at) != name.size() - 1)
            return name;
        name.erase(at);
    }
}

}  // namespace run_front_end::platform
