#pragma once

#include <optional>
#include <string>
#include <utility>

namespace run_front_end {

// An input/output failure, carried as data up to the entry, which turns it into one
// "error: " line and exit status 101.
struct IoError {
    enum class Kind { Os, InvalidData, Other };
    Kind kind = Kind::Other;
    std::string description;
};

// Success, or the first IoError of an operation.
class [[nodiscard]] IoStatus {
  public:
    IoStatus() = default;
    IoStatus(IoError error) : error_(std::move(error)) {}  // NOLINT: implicit by design

    static IoStatus success() { return {}; }
    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const IoError& error() const { return *error_; }

  private:
    std::optional<IoError> error_;
};

// Stops the enclosing function with the error when `expr` failed.
#define RFE_TRY(expr)                             \
    do {                                          \
        ::run_front_end::IoStatus status_ = expr; \
        if (!status_.ok())                        \
            return status_;                       \
    } while (false)

}  // namespace run_front_end
