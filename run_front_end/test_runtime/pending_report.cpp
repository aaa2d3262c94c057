/*
 * Collects report pieces per thread; only the thread that kept them can write them.
 */
#include "pending_report.h"

#include <string>

#include "console_streams.h"
#include "platform.h"

namespace run_front_end {
namespace {

thread_local std::string t_pending_report;

}  // namespace

void keep_pending_report(std::string_view bytes) {
    t_pending_report.append(bytes);
}

void write_pending_report() {
    if (t_pending_report.empty())
        return;
    std::string report;
    // Emptied before the write, so a repeated call writes nothing twice.
    report.swap(t_pending_report);
    (void)console::write(platform::StandardStream::Error, report);
}

}  // namespace run_front_end
