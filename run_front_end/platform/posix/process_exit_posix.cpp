// The process's end (exit, quick_exit, _exit, _Exit) and its replacement by another program
// (the exec family), intercepted so that every call (the program's own, the C++ runtime's, a
// shared library's) reaches the handler first:
//
// - The program defines each itself, weakly: in a dynamic link its definitions come first for
//   every caller, and then call the next definition (a sanitizer's interception or the C
//   library's), looked up once when the handler is set, so that a child after fork, where
//   the lookup is not safe, never makes it. In a static link the C library's own strong names
//   serve instead, or the system call itself. A static link takes the C library's strong exit
//   in place of the program's, since that library's exit.o defines more that the program
//   needs, and two strong ones would clash; its quick_exit is weak too, and the program's
//   calls on to its strong name.
// - The program is linked with --wrap=exit and --wrap=quick_exit (the run front end's link
//   options), so that every call in the linked objects, the C library's own in a static
//   link, reaches __wrap_exit first, which then calls the definition the link chose.
//
// In a dynamic link a call of exit from the program passes both; the handler only returns
// when no run is in progress, so the second notification changes nothing.
//
// Only the process that set the handler notifies it: in a child after fork, exec and _exit
// are the normal way to go on, and only what is safe there (getpid) runs before the call.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform.h"
#include "process_end_detail.h"

extern "C" char** environ;

namespace run_front_end::platform {
namespace {

std::atomic<ProcessExitHandler> g_exit_handler{nullptr};
std::atomic<pid_t> g_handler_process{0};
std::atomic<bool> g_seam_ends_process{false};

template <typename Function>
Function next_definition(const char* name, Function static_library_definition) {
    if (const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name)))
        return next;
    return static_library_definition;
}

using EndProcess = void (*)(int);
using Execute = int (*)(const char*, char* const*, char* const*);
using ExecuteFile = int (*)(int, char* const*, char* const*);

}  // namespace
}  // namespace run_front_end::platform

// The static C library's strong names of what it defines weakly (or only under them).
extern "C" [[noreturn]] void __new_quick_exit(int status) __attribute__((weak));
extern "C" int __execvpe(const char*, char* const*, char* const*) __attribute__((weak));

namespace run_front_end::platform {
namespace {

[[noreturn]] void exit_system_call(int status) {
    for (;;)
        syscall(SYS_exit_group, status);
}

int execve_system_call(const char* path, char* const* argv, char* const* envp) {
    return static_cast<int>(syscall(SYS_execve, path, argv, envp));
}

int fexecve_system_call(int descriptor, char* const* argv, char* const* envp) {
    return static_cast<int>(syscall(SYS_execveat, descriptor, "", argv, envp, AT_EMPTY_PATH));
}

// The definitions the program's own call on to.
struct NextDefinitions {
    EndProcess exit = nullptr;
    EndProcess quick_exit = nullptr;
    EndProcess underscore_exit = nullptr;
    EndProcess underscore_exit_upper = nullptr;
    Execute execve = nullptr;
    Execute execvpe = nullptr;
    ExecuteFile fexecve = nullptr;
};

NextDefinitions look_up_next_definitions() {
    NextDefinitions next;
    // exit has no fallback: in a static link the C library's strong exit takes the program's
    // place, and this one is never called.
    next.exit = next_definition<EndProcess>("exit", nullptr);
    next.quick_exit = next_definition<EndProcess>("quick_exit", &__new_quick_exit);
    next.underscore_exit = next_definition<EndProcess>("_exit", &exit_system_call);
    next.underscore_exit_upper = next_definition<EndProcess>("_Exit", &exit_system_call);
    next.execve = next_definition<Execute>("execve", &execve_system_call);
    next.execvpe = next_definition<Execute>("execvpe", &__execvpe);
    next.fexecve = next_definition<ExecuteFile>("fexecve", &fexecve_system_call);
    return next;
}

const NextDefinitions& next_definitions() {
    static const NextDefinitions next = look_up_next_definitions();
    return next;
}

[[noreturn]] void end_through(EndProcess next, int status) {
    if (next != nullptr)
        next(status);
    __builtin_trap();
}

// The handler, when the calling process is the one that set it and the call is not the
// platform seam's own.
ProcessExitHandler handler_for_this_call() {
    const ProcessExitHandler handler = g_exit_handler.load();
    if (handler == nullptr || g_seam_ends_process.load())
        return nullptr;
    if (getpid() != g_handler_process.load())
        return nullptr;
    return handler;
}

void notify_end(const char* name, int status) {
    if (const ProcessExitHandler handler = handler_for_this_call())
        handler(std::string(name) + "(" + std::to_string(status) + ")");
}

void notify_execute(const char* name, const char* target) {
    if (const ProcessExitHandler handler = handler_for_this_call()) {
        std::string call = std::string(name) + "(\"";
        call += target != nullptr ? target : "";
        handler(call + "\", ...)");
    }
}

void notify_execute_file(int descriptor) {
    if (const ProcessExitHandler handler = handler_for_this_call())
        handler("fexecve(" + std::to_string(descriptor) + ", ...)");
}

// The arguments of execl, execlp and execle after the first, counted and then copied into room
// the caller makes on its stack: no allocation, which a child after fork must not make.
std::size_t argument_count(va_list* list) {
    va_list counting;
    va_copy(counting, *list);
    std::size_t count = 1;  // the first, given apart, and the null at the end
    while (va_arg(counting, char*) != nullptr)
        ++count;
    va_end(counting);
    return count + 1;
}

char** collect_arguments(char** room, const char* first, va_list* list, std::size_t count) {
    room[0] = const_cast<char*>(first);
    for (std::size_t i = 1; i < count; ++i)
        room[i] = va_arg(*list, char*);
    return room;
}

int execute_searching(const char* file, char* const* argv, char* const* envp) {
    const Execute next = next_definitions().execvpe;
    if (next == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return next(file, argv, envp);
}

}  // namespace

void set_process_exit_handler(ProcessExitHandler handler) {
    (void)next_definitions();
    g_handler_process.store(getpid());
    g_exit_handler.store(handler);
}

namespace detail {

void seam_ends_process() {
    g_seam_ends_process.store(true);
}

}  // namespace detail
}  // namespace run_front_end::platform

namespace rfe = run_front_end::platform;

extern "C" __attribute__((noreturn, weak)) void exit(int status) noexcept {
    rfe::notify_end("exit", status);
    rfe::end_through(rfe::next_definitions().exit, status);
}

extern "C" __attribute__((noreturn, weak)) void quick_exit(int status) noexcept {
    rfe::notify_end("quick_exit", status);
    rfe::end_through(rfe::next_definitions().quick_exit, status);
}

extern "C" __attribute__((noreturn, weak)) void _exit(int status) {
    rfe::notify_end("_exit", status);
    rfe::end_through(rfe::next_definitions().underscore_exit, status);
}

extern "C" __attribute__((noreturn, weak)) void _Exit(int status) noexcept {
    rfe::notify_end("_Exit", status);
    rfe::end_through(rfe::next_definitions().underscore_exit_upper, status);
}

extern "C" __attribute__((weak)) int execve(const char* path, char* const argv[],
                                            char* const envp[]) noexcept {
    rfe::notify_execute("execve", path);
    return rfe::next_definitions().execve(path, argv, envp);
}

extern "C" __attribute__((weak)) int execv(const char* path, char* const argv[]) noexcept {
    rfe::notify_execute("execv", path);
    return rfe::next_definitions().execve(path, argv, environ);
}

extern "C" __attribute__((weak)) int execvpe(const char* file, char* const argv[],
                                             char* const envp[]) noexcept {
    rfe::notify_execute("execvpe", file);
    return rfe::execute_searching(file, argv, envp);
}

extern "C" __attribute__((weak)) int execvp(const char* file, char* const argv[]) noexcept {
    rfe::notify_execute("execvp", file);
    return rfe::execute_searching(file, argv, environ);
}

extern "C" __attribute__((weak)) int fexecve(int descriptor, char* const argv[],
                                             char* const envp[]) noexcept {
    rfe::notify_execute_file(descriptor);
    return rfe::next_definitions().fexecve(descriptor, argv, envp);
}

extern "C" __attribute__((weak)) int execl(const char* path, const char* arg, ...) noexcept {
    rfe::notify_execute("execl", path);
    va_list list;
    va_start(list, arg);
    const std::size_t count = rfe::argument_count(&list);
    auto** room = static_cast<char**>(__builtin_alloca(count * sizeof(char*)));
    char** argv = rfe::collect_arguments(room, arg, &list, count);
    va_end(list);
    return rfe::next_definitions().execve(path, argv, environ);
}

extern "C" __attribute__((weak)) int execlp(const char* file, const char* arg, ...) noexcept {
    rfe::notify_execute("execlp", file);
    va_list list;
    va_start(list, arg);
    const std::size_t count = rfe::argument_count(&list);
    auto** room = static_cast<char**>(__builtin_alloca(count * sizeof(char*)));
    char** argv = rfe::collect_arguments(room, arg, &list, count);
    va_end(list);
    return rfe::execute_searching(file, argv, environ);
}

extern "C" __attribute__((weak)) int execle(const char* path, const char* arg, ...) noexcept {
    rfe::notify_execute("execle", path);
    va_list list;
    va_start(list, arg);
    const std::size_t count = rfe::argument_count(&list);
    auto** room = static_cast<char**>(__builtin_alloca(count * sizeof(char*)));
    char** argv = rfe::collect_arguments(room, arg, &list, count);
    char* const* envp = va_arg(list, char* const*);
    va_end(list);
    return rfe::next_definitions().execve(path, argv, envp);
}

// What --wrap makes of the original names; weak, so that a program linked without the wraps
// (which then never calls the two below) still links.
extern "C" [[noreturn]] void __real_exit(int status) __attribute__((weak));
extern "C" [[noreturn]] void __real_quick_exit(int status) __attribute__((weak));

extern "C" [[noreturn]] void __wrap_exit(int status) {
    rfe::notify_end("exit", status);
    __real_exit(status);
}

extern "C" [[noreturn]] void __wrap_quick_exit(int status) {
    rfe::notify_end("quick_exit", status);
    __real_quick_exit(status);
}
