// Standard output beside the report on POSIX: the C streams held by a thread that ends the
// process, and descriptor 1 handed to standard error while the report keeps a duplicate.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform.h"
#include "standard_output_posix.h"

namespace run_front_end::platform {
namespace {

std::atomic<int> g_report_output{STDOUT_FILENO};

}  // namespace

int report_output_descriptor() {
    return g_report_output.load(std::memory_order_acquire);
}

void hold_c_streams() {
    // Locked first, then flushed under the lock: whatever was printed before is written
    // out, and nothing printed after can be. The locks are recursive, so this thread may
    // still use the streams.
    for (std::FILE* stream : {stdout, stderr}) {
        flockfile(stream);
        std::fflush(stream);
    }
}

void divert_standard_output_to_error() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::fflush(stdout);
        // The duplicate is taken above the standard descriptors and is not handed to
        // programs the tests start. Without one, everything stays as it is.
        const int report = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (report < 0)
            return;
        g_report_output.store(report, std::memory_order_release);
        (void)dup2(STDERR_FILENO, STDOUT_FILENO);
    });
}

}  // namespace run_front_end::platform
