// The process's end through exit and quick_exit, intercepted: the program defines both
// itself, so that every call (the program's own, the C++ runtime's) reaches the handler
// first, then the next definition (a sanitizer's interception or the C library's).

#include <dlfcn.h>

#include <atomic>

#include "platform.h"

namespace run_front_end::platform {
namespace {

std::atomic<ProcessExitHandler> g_exit_handler{nullptr};

using EndProcess = void (*)(int);

EndProcess next_definition(const char* name) {
    return reinterpret_cast<EndProcess>(dlsym(RTLD_NEXT, name));
}

[[noreturn]] void end_through(EndProcess next, int status) {
    if (next != nullptr)
        next(status);
    __builtin_trap();
}

}  // namespace

void set_process_exit_handler(ProcessExitHandler handler) {
    g_exit_handler.store(handler);
}

}  // namespace run_front_end::platform

namespace {

void notify_exit(int status, bool quick) {
    if (const run_front_end::platform::ProcessExitHandler handler =
            run_front_end::platform::g_exit_handler.load()) {
        handler(status, quick);
    }
}

}  // namespace

extern "C" __attribute__((noreturn)) void exit(int status) noexcept {
    static const auto next = run_front_end::platform::next_definition("exit");
    notify_exit(status, false);
    run_front_end::platform::end_through(next, status);
}

extern "C" __attribute__((noreturn)) void quick_exit(int status) noexcept {
    static const auto next = run_front_end::platform::next_definition("quick_exit");
    notify_exit(status, true);
    run_front_end::platform::end_through(next, status);
}
