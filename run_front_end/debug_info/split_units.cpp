/*
 * Maps a skeleton unit's id and split file name to the DWARF sections that complete it. find()
 * tries the package beside the executable first, opening it once and keeping it with its index,
 * then the unit's own .dwo file. Both go through open_split_file(), which stores each file it
 * accepts in files_.
 */
#include "split_units.h"

#include <utility>

#include "file_paths.h"

namespace run_front_end::debug_info {

SplitUnits::SplitUnits(std::string loaded_path, FileOpener open)
    : loaded_path_(std::move(loaded_path)), open_(std::move(open)) {}

SplitUnits::~SplitUnits() = default;

const SplitUnits::File* SplitUnits::open_split_file(const std::string& path) {
    if (!open_ || path.empty())
        return nullptr;
    std::unique_ptr<OpenedFile> bytes = open_(path);
    if (!bytes)
        return nullptr;
    std::optional<ObjectDebugData> data = find_debug_sections(bytes->bytes());
    if (!data || data->split.info.empty())
        return nullptr;
    // Each File is its own heap object, so the returned pointer stays valid when files_ grows.
    files_.push_back(std::make_unique<File>(File{std::move(bytes), std::move(*data)}));
    return files_.back().get();
}

std::optional<DebugSections> SplitUnits::find(std::string_view dwo_name, std::string_view comp_dir,
                                              std::optional<std::uint64_t> dwo_id) {
    if (!dwo_id)
        return std::nullopt;
    // The flag is set before the attempt, so a missing package costs one open and not one for each
    // unit.
    if (!package_tried_) {
        package_tried_ = true;
        if (const File* package = open_split_file(loaded_path_ + ".dwp")) {
            package_index_ = PackageIndex::read(package->data.cu_index);
            // open_split_file() has just appended the package, so it is the last element.
            package_ = std::move(files_.back());
            files_.pop_back();
        }
    }
    if (package_ && package_index_) {
        if (std::optional<DebugSections> unit =
                package_index_->unit_sections(package_->data.split, *dwo_id)) {
            return unit;
        }
    }
    if (dwo_name.empty())
        return std::nullopt;
    const std::string paths[] = {
        joined_path(comp_dir, dwo_name),
        joined_path(folder_of(loaded_path_), last_part_of(dwo_name)),
    };
    for (const std::string& path : paths) {
        if (const File* file = open_split_file(path))
            return file->data.split;
    }
    return std::nullopt;
}

}  // namespace run_front_end::debug_info
