#pragma once

#include <string>
#include <string_view>

#include "io_status.h"

namespace run_front_end {

// Where report text goes. Formatters write only through a sink, so tests can use an
// in-memory sink or one that fails.
class OutputSink {
  public:
    virtual ~OutputSink() = default;
    virtual IoStatus write(std::string_view bytes) = 0;
    virtual IoStatus flush() = 0;
};

// The process's standard output: every write reaches the handle at once.
class StandardOutputSink final : public OutputSink {
  public:
    IoStatus write(std::string_view bytes) override;
    IoStatus flush() override { return IoStatus::success(); }
};

// Collects everything in memory.
class MemorySink final : public OutputSink {
  public:
    IoStatus write(std::string_view bytes) override {
        text_.append(bytes);
        return IoStatus::success();
    }
    IoStatus flush() override { return IoStatus::success(); }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

}  // namespace run_front_end
