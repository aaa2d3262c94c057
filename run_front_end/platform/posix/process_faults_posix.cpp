// POSIX side of the faults that end the process: fatal signals, caught on room kept on each
// thread's stack, and the room itself.

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "fault_site.h"
#include "platform.h"
#include "process_end_detail.h"
#include "thread_creation.h"

namespace run_front_end::platform {
namespace {

// Room for the handler: enough for its best-effort work (a report with a stack trace, the
// closing of the run's report). Memory of its own rather than a share of the thread's stack:
// a thread's stack pages below what it used at its end are given back, so a body that ran
// deeper for a share at the top would pay page faults at every thread.
constexpr std::size_t kFaultRoom = 64 * 1024;

struct FatalSignal {
    int number;
    const char* name;
    const char* description;
};
constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, "SIGSEGV", "segmentation fault"},
    {SIGBUS, "SIGBUS", "bus error"},
    {SIGFPE, "SIGFPE", "arithmetic exception"},
    {SIGILL, "SIGILL", "illegal instruction"},
    {SIGABRT, "SIGABRT", "abort"},
};

std::atomic<const FatalFaultHandlers*> g_handlers{nullptr};
// The kernel thread id of the thread handling the first fault; 0 while there is none.
std::atomic<long> g_handling_thread{0};
std::atomic<int> g_handled_signal{0};

FatalFault fault_of(int number) {
    for (const FatalSignal& known : kFatalSignals) {
        if (known.number == number)
            return FatalFault{known.name, known.description, static_cast<std::uint32_t>(number)};
    }
    return FatalFault{"signal", "fatal signal", static_cast<std::uint32_t>(number)};
}

// The address of the instruction the thread was at when the signal came: for a fault, the
// faulting instruction's. 0 where this build does not know the context's layout.
std::uintptr_t interrupted_instruction(const void* context) {
    const auto& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(machine.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<std::uintptr_t>(machine.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(machine.pc);
#else
    (void)machine;
    return 0;
#endif
}

void on_fatal_signal(int number, siginfo_t*, void* context) {
    const FatalFault fault = fault_of(number);
    const long self = syscall(SYS_gettid);
    long expected = 0;
    if (!g_handling_thread.compare_exchange_strong(expected, self)) {
        // A fault inside the handling ends the process at once; one on another thread waits
        // for the handling thread to end it.
        if (expected == self)
            end_process_for_fault(fault);
        for (;;)
            pause();
    }
    g_handled_signal.store(number);
    detail::note_fault_site(static_cast<std::uint64_t>(self), interrupted_instruction(context),
                            reinterpret_cast<std::uintptr_t>(&on_fatal_signal));
    if (const FatalFaultHandlers* handlers = g_handlers.load()) {
        void* const faulting_thread = handlers->first_words(fault);
        handlers->close(fault, faulting_thread, true);
    }
    end_process_for_fault(fault);
}

void on_watchdog(int) {
    end_process_for_fault(fault_of(g_handled_signal.load()));
}

alignas(16) unsigned char g_main_thread_room[kFaultRoom];

void use_room(unsigned char* room, std::size_t size) {
    stack_t alternate{};
    alternate.ss_sp = room;
    alternate.ss_size = size;
    sigaltstack(&alternate, nullptr);
}

void give_up_room() {
    stack_t disabled{};
    disabled.ss_flags = SS_DISABLE;
    sigaltstack(&disabled, nullptr);
}

}  // namespace

void install_fatal_fault_handlers(const FatalFaultHandlers* handlers) {
    g_handlers.store(handlers);
    use_room(g_main_thread_room, sizeof g_main_thread_room);
    struct sigaction action {};
    action.sa_sigaction = &on_fatal_signal;
    // SA_NODEFER: a fault inside the handler comes back to it, which then ends the process.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const FatalSignal& known : kFatalSignals)
        sigaction(known.number, &action, nullptr);
}

void end_process_for_fault(const FatalFault& fault) {
    detail::end_by_signal(static_cast<int>(fault.code));
}

void detail::end_by_signal(int number) {
    seam_ends_process();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(number, &default_action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, number);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(number);
    _exit(128 + number);
}

void end_process_for_fault_later(unsigned seconds) {
    struct sigaction action {};
    action.sa_handler = &on_watchdog;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(seconds);
}

namespace detail {

std::unique_ptr<unsigned char[]> make_fault_room() {
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[kFaultRoom]);
}

void* run_with_fault_room(unsigned char* room, void* (*start)(void*), void* argument) {
    if (room == nullptr)
        return start(argument);
    use_room(room, kFaultRoom);
    // Given up however the thread leaves (a thread exit unwinds through here too).
    struct GiveUp {
        ~GiveUp() { give_up_room(); }
    } give_up;
    return start(argument);
}

}  // namespace detail
}  // namespace run_front_end::platform
