// Files the run writes, on Windows: opened and written through the C runtime's descriptors,
// in binary mode, so that the reasons for failures are the same texts as on other systems.
// Opening a file does not wait on Windows: a named pipe without a free server end fails at
// once.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include "platform.h"
#include "windows_api.h"

namespace run_front_end::platform {
namespace {

IoError file_error(int code) {
    return IoError{IoError::Kind::Os, std::generic_category().message(code)};
}

std::wstring wide_path(const std::string& path) {
    if (path.empty())
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                        length);
    return wide;
}

class WindowsOutputFile final : public OutputFile {
  public:
    explicit WindowsOutputFile(int descriptor) : descriptor_(descriptor) {}
    ~WindowsOutputFile() override { _close(descriptor_); }
    WindowsOutputFile(const WindowsOutputFile&) = delete;
    WindowsOutputFile& operator=(const WindowsOutputFile&) = delete;

    IoStatus write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX));
            const int written = _write(descriptor_, bytes.data(), chunk);
            if (written < 0)
                return file_error(errno);
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return IoStatus::success();
    }

  private:
    int descriptor_;
};

}  // namespace

std::variant<std::unique_ptr<OutputFile>, IoError> open_output_file(const std::string& path,
                                                                    FileOpening opening) {
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT |
                      (opening == FileOpening::Truncate ? _O_TRUNC : _O_APPEND);
    const int descriptor = _wopen(wide_path(path).c_str(), flags, _S_IREAD | _S_IWRITE);
    if (descriptor < 0)
        return file_error(errno);
    return std::make_unique<WindowsOutputFile>(descriptor);
}

}  // namespace run_front_end::platform
