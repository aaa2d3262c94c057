#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_opener.h"
#include "object_sections.h"
#include "package_index.h"

namespace run_front_end::debug_info {

// Finds the split units that complete the skeleton units of an executable built with
// -gsplit-dwarf: in the package beside it (<executable>.dwp) first, else in each unit's own
// .dwo file. The files it opens stay open while it lives. Which unit a file holds is
// checked by the reader of its units (the ids of both halves must agree).
class SplitUnits {
  public:
    // `loaded_path` is where the executable was loaded from.
    SplitUnits(std::string loaded_path, FileOpener open);
    ~SplitUnits();
    SplitUnits(const SplitUnits&) = delete;
    SplitUnits& operator=(const SplitUnits&) = delete;

    // The split sections for the skeleton with `dwo_id` that names `dwo_name` (relative to
    // `comp_dir`): the package's contributions for that id, else the sections of the file
    // `dwo_name` in `comp_dir`, or of the file of that name beside the executable. Nothing
    // when there is no such file.
    std::optional<DebugSections> find(std::string_view dwo_name, std::string_view comp_dir,
                                      std::optional<std::uint64_t> dwo_id);

  private:
    struct File {
        std::unique_ptr<OpenedFile> bytes;
        ObjectDebugData data;
    };

    const File* open_split_file(const std::string& path);

    std::string loaded_path_;
    FileOpener open_;
    bool package_tried_ = false;
    std::unique_ptr<File> package_;
    std::optional<PackageIndex> package_index_;
    std::vector<std::unique_ptr<File>> files_;
};

}  // namespace run_front_end::debug_info
