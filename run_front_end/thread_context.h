#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "failure_reports.h"

namespace run_front_end {

// A test's captured output: everything its threads print while capture is on, in write
// order. Shared by the test's worker and every thread the test starts.
class CaptureBuffer {
  public:
    void append(std::string_view bytes);
    std::string contents() const;

  private:
    mutable std::mutex lock_;
    std::string bytes_;
};

// Per-thread state of the run front end.
namespace this_thread {

// The thread's own name (worker threads carry their test's name), or nothing.
const std::optional<std::string>& name();
void set_name(std::string name);

// The capture buffer of the calling thread, or null when its output is not captured.
std::shared_ptr<CaptureBuffer> capture();
// Installs `buffer` (null removes capture) and returns the previous one.
std::shared_ptr<CaptureBuffer> set_capture(std::shared_ptr<CaptureBuffer> buffer);

// Where the last failure stop raised on this thread was raised; cleared when it is caught.
std::optional<SourceLocation>& travelling_stop_location();

// Whether the thread is writing a failure report right now.
bool& writing_report();

}  // namespace this_thread
}  // namespace run_front_end
