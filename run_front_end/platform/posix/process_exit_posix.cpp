// The process's end through exit and quick_exit, intercepted two ways, so that every call
// (the program's own, the C++ runtime's, a shared library's) reaches the handler first:
//
// - The program defines both itself, weakly: in a dynamic link its definitions come first for
//   every caller, and then call the next definition (a sanitizer's interception or the C
//   library's). A static link takes the C library's strong exit instead, since that library's
//   exit.o defines more that the program needs, and two strong ones would clash; its quick_exit
//   is weak too, and the program's calls on to its strong name.
// - The program is linked with --wrap=exit and --wrap=quick_exit (the run front end's link
//   options), so that every call in the linked objects, the C library's own in a static
//   link, reaches __wrap_exit first, which then calls the definition the link chose.
//
// In a dynamic link a call from the program passes both; the handler only returns when no
// run is in progress, so the second notification changes nothing.

#include <dlfcn.h>

#include <atomic>

#include "platform.h"

namespace run_front_end::platform {
namespace {

std::atomic<ProcessExitHandler> g_exit_handler{nullptr};

using EndProcess = void (*)(int);

// The definition after the program's: a sanitizer's interception or the C library's. In a
// static link, where the loader has no list to search, the C library's own strong name for
// it (linked in by the run front end's link options), or nothing.
EndProcess next_definition(const char* name, EndProcess static_library_definition) {
    if (const auto next = reinterpret_cast<EndProcess>(dlsym(RTLD_NEXT, name)))
        return next;
    return static_library_definition;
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

// The static C library's strong name of quick_exit, whose own name is weak there.
extern "C" [[noreturn]] void __new_quick_exit(int status) __attribute__((weak));

namespace {

void notify_exit(int status, bool quick) {
    if (const run_front_end::platform::ProcessExitHandler handler =
            run_front_end::platform::g_exit_handler.load()) {
        handler(status, quick);
    }
}

}  // namespace

extern "C" __attribute__((noreturn, weak)) void exit(int status) noexcept {
    // In a static link the C library's strong exit takes this one's place.
    static const auto next = run_front_end::platform::next_definition("exit", nullptr);
    notify_exit(status, false);
    run_front_end::platform::end_through(next, status);
}

extern "C" __attribute__((noreturn, weak)) void quick_exit(int status) noexcept {
    static const auto next =
        run_front_end::platform::next_definition("quick_exit", &__new_quick_exit);
    notify_exit(status, true);
    run_front_end::platform::end_through(next, status);
}

// What --wrap makes of the original names; weak, so that a program linked without the wraps
// (which then never calls the two below) still links.
extern "C" [[noreturn]] void __real_exit(int status) __attribute__((weak));
extern "C" [[noreturn]] void __real_quick_exit(int status) __attribute__((weak));

extern "C" [[noreturn]] void __wrap_exit(int status) {
    notify_exit(status, false);
    __real_exit(status);
}

extern "C" [[noreturn]] void __wrap_quick_exit(int status) {
    notify_exit(status, true);
    __real_quick_exit(status);
}
