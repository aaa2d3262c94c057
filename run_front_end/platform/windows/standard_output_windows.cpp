// Standard output beside the report on Windows: the C runtime's streams held by a thread
// that ends the process, and the standard output handle and the C runtime's descriptor 1
// handed to standard error while the report keeps a duplicate of the handle.

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform.h"
#include "standard_output_windows.h"
#include "windows_api.h"

namespace run_front_end::platform {
namespace {

std::atomic<bool> g_diverted{false};
HANDLE g_report_output = nullptr;  // written once, before g_diverted is set

}  // namespace

HANDLE report_output_handle() {
    if (g_diverted.load(std::memory_order_acquire))
        return g_report_output;
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

void hold_c_streams() {
    // Locked first, then flushed under the lock: whatever was printed before is written
    // out, and nothing printed after can be. The locks are recursive, so this thread may
    // still use the streams.
    for (std::FILE* stream : {stdout, stderr}) {
        _lock_file(stream);
        std::fflush(stream);
    }
}

void divert_standard_output_to_error() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::fflush(stdout);
        // The report keeps its own handle: the C runtime closes the one behind its
        // descriptor 1 below. A handle that cannot be duplicated (none at all, or not a
        // valid one) is kept as it is, so the report's writes fail as they would have.
        const HANDLE original = GetStdHandle(STD_OUTPUT_HANDLE);
        HANDLE report = original;
        if (original != nullptr && original != INVALID_HANDLE_VALUE) {
            HANDLE duplicate = nullptr;
            if (DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &duplicate, 0,
                                FALSE, DUPLICATE_SAME_ACCESS)) {
                report = duplicate;
            }
        }
        g_report_output = report;
        g_diverted.store(true, std::memory_order_release);
        // printf and the other C streams write through the C runtime's descriptor 1; raw
        // writes go to the standard output handle.
        // Without a standard error to point it at, descriptor 1 is closed: what the C
        // streams print is lost then, rather than breaking the report.
        if (_dup2(_fileno(stderr), _fileno(stdout)) != 0)
            (void)_close(_fileno(stdout));
        SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    });
}

}  // namespace run_front_end::platform
