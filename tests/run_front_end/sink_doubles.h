#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "output_sink.h"

namespace run_front_end {

// A sink that takes `good_writes` writes, then fails every write after them; it keeps what
// it took and counts every write, also the failed ones.
class FailingSink final : public OutputSink {
  public:
    explicit FailingSink(std::size_t good_writes) : good_writes_(good_writes) {}
    IoStatus write(std::string_view bytes) override {
        if (writes_++ >= good_writes_)
            return IoError{IoError::Kind::Os, "No space left on device (os error 28)"};
        text_.append(bytes);
        return IoStatus::success();
    }
    IoStatus flush() override { return IoStatus::success(); }
    std::size_t writes() const { return writes_; }
    const std::string& text() const { return text_; }

  private:
    std::size_t good_writes_;
    std::size_t writes_ = 0;
    std::string text_;
};

}  // namespace run_front_end
