#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "io_status.h"

namespace run_front_end {

// A text file written line by line, each line reaching the file as soon as it is written.
// Bytes are written unchanged: a line end is one LF on every platform.
class LogFile {
  public:
    // Creates the file at `path` (UTF-8), truncating an existing one.
    static std::variant<LogFile, IoError> create(const std::string& path);

    // Writes `text` followed by "\n" in one piece and flushes it to the file.
    IoStatus write_line(std::string_view text);

    const std::string& path() const { return path_; }

  private:
    LogFile(std::string path, std::ofstream stream)
        : path_(std::move(path)), stream_(std::move(stream)) {}

    std::string path_;
    std::ofstream stream_;
};

// Creates the file at `path` (UTF-8) when it does not exist; an existing file keeps its
// contents.
IoStatus touch_file(const std::string& path);

// Removes the file at `path` (UTF-8), if there is one.
IoStatus remove_file(const std::string& path);

}  // namespace run_front_end
