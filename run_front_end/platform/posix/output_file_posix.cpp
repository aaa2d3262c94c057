// Files the run writes, on POSIX: opened without blocking, written with plain writes.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform.h"

namespace run_front_end::platform {
namespace {

IoError file_error(int code) {
    return IoError{IoError::Kind::Os, std::generic_category().message(code)};
}

class PosixOutputFile final : public OutputFile {
  public:
    explicit PosixOutputFile(int descriptor) : descriptor_(descriptor) {}
    ~PosixOutputFile() override { close(descriptor_); }
    PosixOutputFile(const PosixOutputFile&) = delete;
    PosixOutputFile& operator=(const PosixOutputFile&) = delete;

    IoStatus write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return file_error(errno);
            }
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
    // O_NONBLOCK keeps the opening itself from waiting: a FIFO without a reader fails with
    // ENXIO instead of blocking until one comes. The writes wait as usual again.
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC |
                      (opening == FileOpening::Truncate ? O_TRUNC : O_APPEND);
    int descriptor;
    do {
        descriptor = open(path.c_str(), flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return file_error(errno);
    const int status = fcntl(descriptor, F_GETFL);
    if (status < 0 || fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) < 0) {
        const int code = errno;
        close(descriptor);
        return file_error(code);
    }
    return std::make_unique<PosixOutputFile>(descriptor);
}

}  // namespace run_front_end::platform
