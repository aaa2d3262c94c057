#include "log_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace run_front_end {

namespace {

// The system's text for the error of the file operation that just failed. The standard
// streams report no reason of their own, so this reads errno, which the underlying C library
// call sets on failure.
std::string last_error_text(int saved_errno) {
    if (saved_errno == 0)
        return "unknown error";
    return std::generic_category().message(saved_errno);
}

std::filesystem::path path_from_utf8(const std::string& text) {
    std::u8string utf8(text.size(), u8'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        utf8[i] = static_cast<char8_t>(text[i]);
    return std::filesystem::path(utf8);
}

}  // namespace

std::variant<LogFile, IoError> LogFile::create(const std::string& path) {
    errno = 0;
    std::ofstream stream(path_from_utf8(path), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!stream.is_open()) {
        const int saved_errno = errno;
        return IoError{IoError::Kind::Os,
                       "failed to create log file '" + path + "': " + last_error_text(saved_errno)};
    }
    return LogFile(path, std::move(stream));
}

IoStatus touch_file(const std::string& path) {
    errno = 0;
    const std::ofstream stream(path_from_utf8(path), std::ios::app | std::ios::binary);
    if (!stream.is_open()) {
        const int saved_errno = errno;
        return IoError{IoError::Kind::Os,
                       "failed to create file '" + path + "': " + last_error_text(saved_errno)};
    }
    return IoStatus::success();
}

IoStatus remove_file(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(path_from_utf8(path), error);
    if (error)
        return IoError{IoError::Kind::Os,
                       "failed to remove file '" + path + "': " + error.message()};
    return IoStatus::success();
}

IoStatus LogFile::write_line(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    errno = 0;
    stream_.write(line.data(), static_cast<std::streamsize>(line.size()));
    stream_.flush();
    if (!stream_.good()) {
        const int saved_errno = errno;
        stream_.clear();
        return IoError{IoError::Kind::Os, "failed to write to log file '" + path_ +
                                              "': " + last_error_text(saved_errno)};
    }
    return IoStatus::success();
}

}  // namespace run_front_end
