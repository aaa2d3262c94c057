#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "io_status.h"
#include "output_sink.h"
#include "platform.h"

namespace run_front_end {

// A text file written line by line, each line reaching the file as soon as it is written.
// Bytes are written unchanged: a line end is one LF on every platform.
class LogFile {
  public:
    // Creates the file at `path` (UTF-8), truncating an existing one. Never waits: a path
    // that cannot be opened at once (a FIFO that no one reads) is an error.
    static std::variant<LogFile, IoError> create(const std::string& path);

    // Writes `text` followed by "\n" in one piece, straight to the file.
    IoStatus write_line(std::string_view text);

    const std::string& path() const { return path_; }

  private:
    LogFile(std::string path, std::unique_ptr<platform::OutputFile> file)
        : path_(std::move(path)), file_(std::move(file)) {}

    std::string path_;
    std::unique_ptr<platform::OutputFile> file_;
};

// A file written whole or not at all: the bytes go to a file beside the target (its name and
// ".partial"), which takes the target's place only at replace_target(), so that a reader never
// finds a part of it, even when the process is killed while writing.
class ReplacedFile final : public OutputSink {
  public:
    // Opens the file beside `target` (UTF-8) for writing, as LogFile::create does.
    static std::variant<std::unique_ptr<ReplacedFile>, IoError> create(const std::string& target);

    IoStatus write(std::string_view bytes) override;
    IoStatus flush() override { return IoStatus::success(); }
    // Puts what was written in the target's place.
    IoStatus replace_target();

  private:
    ReplacedFile(std::string target, std::unique_ptr<platform::OutputFile> file)
        : target_(std::move(target)), file_(std::move(file)) {}

    std::string target_;
    std::unique_ptr<platform::OutputFile> file_;
};

// Creates the file at `path` (UTF-8) when it does not exist; an existing file keeps its
// contents. Never waits, as LogFile::create.
IoStatus touch_file(const std::string& path);

// `path` (UTF-8) made absolute against the current working directory, so that a later change
// of that directory changes nothing; unchanged when that cannot be done.
std::string absolute_path(const std::string& path);

// Removes the file at `path` (UTF-8), if there is one.
IoStatus remove_file(const std::string& path);

}  // namespace run_front_end
