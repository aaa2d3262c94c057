/*
 * Turns UTF-8 path strings into file operations and reports each failure as an IoError whose
 * description names the file and the system's reason. Log lines go straight to an open platform
 * file. A replaced file gathers its bytes in a ".partial" neighbour, so the order is create, any
 * number of writes, then one replace_target, after which no file is open to write to.
 */
#include "log_file.h"

#include <filesystem>
#include <system_error>

namespace run_front_end {
namespace {

// The copy into char8_t makes std::filesystem read the bytes as UTF-8; a plain std::string would
// be taken in the platform's narrow encoding, which on Windows need not be UTF-8.
std::filesystem::path path_from_utf8(const std::string& text) {
    std::u8string utf8(text.size(), u8'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        utf8[i] = static_cast<char8_t>(text[i]);
    return std::filesystem::path(utf8);
}

}  // namespace

std::string absolute_path(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path_from_utf8(path), error);
    if (error)
        return path;
    const std::u8string utf8 = absolute.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::variant<LogFile, IoError> LogFile::create(const std::string& path) {
    auto opened = platform::open_output_file(path, platform::FileOpening::Truncate);
    if (auto* error = std::get_if<IoError>(&opened)) {
        return IoError{error->kind,
                       "failed to create log file '" + path + "': " + error->description};
    }
    return LogFile(path, std::move(std::get<std::unique_ptr<platform::OutputFile>>(opened)));
}

std::variant<std::unique_ptr<ReplacedFile>, IoError> ReplacedFile::create(
    const std::string& target) {
    const std::string partial = target + ".partial";
    auto opened = platform::open_output_file(partial, platform::FileOpening::Truncate);
    if (auto* error = std::get_if<IoError>(&opened))
        return IoError{error->kind,
                       "failed to create file '" + partial + "': " + error->description};
    // Renamed by the path it has now, whatever a test does to the working directory.
    return std::unique_ptr<ReplacedFile>(new ReplacedFile(
        absolute_path(target), std::move(std::get<std::unique_ptr<platform::OutputFile>>(opened))));
}

IoStatus ReplacedFile::write(std::string_view bytes) {
    IoStatus status = file_->write(bytes);
    if (!status.ok()) {
        return IoError{status.error().kind, "failed to write to file '" + target_ +
                                                ".partial': " + status.error().description};
    }
    return status;
}

IoStatus ReplacedFile::replace_target() {
    // This leaves `file_` null, so a write after this call would dereference a null pointer, even
    // when the rename below fails. A failed rename leaves the ".partial" file on disk.
    file_.reset();  // closed before the rename, which Windows needs
    std::error_code error;
    std::filesystem::rename(path_from_utf8(target_ + ".partial"), path_from_utf8(target_), error);
    if (error) {
        return IoError{IoError::Kind::Os,
                       "failed to rename file to '" + target_ + "': " + error.message()};
    }
    return IoStatus::success();
}

IoStatus touch_file(const std::string& path) {
    // Append creates a missing file without emptying an existing one. Nothing is written, and the
    // handle closes when `opened` goes out of scope.
    auto opened = platform::open_output_file(path, platform::FileOpening::Append);
    if (auto* error = std::get_if<IoError>(&opened))
        return IoError{error->kind, "failed to create file '" + path + "': " + error->description};
    return IoStatus::success();
}

IoStatus remove_file(const std::string& path) {
    std::error_code error;
    // A missing file sets no error here, so removing it counts as success.
    std::filesystem::remove(path_from_utf8(path), error);
    if (error)
        return IoError{IoError::Kind::Os,
                       "failed to remove file '" + path + "': " + error.message()};
    return IoStatus::success();
}

IoStatus LogFile::write_line(std::string_view text) {
    // Text and line end are joined first so that they go out in one write call: "ab" is passed on
    // as the three bytes "ab\n".
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    IoStatus status = file_->write(line);
    if (!status.ok()) {
        return IoError{status.error().kind, "failed to write to log file '" + path_ +
                                                "': " + status.error().description};
    }
    return IoStatus::success();
}

}  // namespace run_front_end
