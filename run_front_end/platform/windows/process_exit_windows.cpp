// The process's end through exit, intercepted: every program linked with the run front end is
// linked with --wrap=exit, so every call of exit in it (the program's own, the statically
// linked C++ runtime's) comes here first, and __real_exit is the C runtime's own. (The C
// runtime of this build has no quick_exit.)

#include <atomic>

#include "platform.h"

namespace run_front_end::platform {
namespace {

std::atomic<ProcessExitHandler> g_exit_handler{nullptr};

void notify_process_exit(int status) {
    if (const ProcessExitHandler handler = g_exit_handler.load())
        handler(status, false);
}

}  // namespace

void set_process_exit_handler(ProcessExitHandler handler) {
    g_exit_handler.store(handler);
}

}  // namespace run_front_end::platform

extern "C" [[noreturn]] void __real_exit(int status);

extern "C" [[noreturn]] void __wrap_exit(int status) {
    run_front_end::platform::notify_process_exit(status);
    __real_exit(status);
}
