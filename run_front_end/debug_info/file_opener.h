#pragma once

#include <functional>
#include <memory>
#include <string>

#include "byte_reader.h"

namespace run_front_end::debug_info {

// The bytes of a file that the debug data led to (a separate debug file, a split unit's
// file, a package of them), held as long as this object lives.
class OpenedFile {
  public:
    virtual ~OpenedFile() = default;
    virtual Bytes bytes() const = 0;
};

// Opens a file by its path, as the debug data or the loaded file's place gives it; null
// when there is no such file or it cannot be read. The platform back ends open and map
// files: this folder only reads bytes.
using FileOpener = std::function<std::unique_ptr<OpenedFile>(const std::string& path)>;

}  // namespace run_front_end::debug_info
