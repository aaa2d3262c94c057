// Windows side of the faults that end the process: exceptions that nothing handles (with
// room kept on each thread's stack for the overflow of that stack) and the C runtime's abort.
//
// A thread's end runs the destructors of its thread_local objects from the system's thread
// detach callbacks, which some systems (Wine) run inside a handler of their own that swallows
// every exception: the process would go on as if nothing happened. So once a thread's function
// has returned, a vectored handler, which comes before any frame's, takes a crash in the
// program's own code as unhandled.

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fault_site.h"
#include "platform.h"
#include "process_end_detail.h"
#include "thread_creation.h"
#include "windows_api.h"

namespace run_front_end::platform {
namespace {

// Room the system keeps for the handler after a stack overflow: enough for its best-effort
// work (a report with a stack trace, the closing of the run's report).
constexpr ULONG kFaultRoom = 64 * 1024;
// The exit status of the C runtime's abort.
constexpr std::uint32_t kAbortStatus = 3;

struct KnownException {
    DWORD code;
    const char* name;
    const char* description;
};
constexpr KnownException kKnownExceptions[] = {
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION", "access violation"},
    {EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW", "stack overflow"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION", "illegal instruction"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO", "integer division by zero"},
    {EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW", "integer overflow"},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION", "privileged instruction"},
    {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR", "in-page error"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED", "array bounds exceeded"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO",
     "floating-point division by zero"},
    {EXCEPTION_BREAKPOINT, "EXCEPTION_BREAKPOINT", "breakpoint"},
};

std::atomic<const FatalFaultHandlers*> g_handlers{nullptr};
// The thread slot that says a thread's function has returned; and where the program's own
// image lies.
DWORD g_exit_phase_slot = TLS_OUT_OF_INDEXES;
std::uintptr_t g_program_start = 0;
std::uintptr_t g_program_end = 0;
std::atomic<DWORD> g_handling_thread{0};
std::atomic<std::uint32_t> g_handled_code{0};
// The name of an exception without one of its own: "exception 0x" and eight digits.
char g_unknown_name[32] = "exception 0x00000000";

// A thread kept waiting for a stack overflow, which leaves the faulting thread too little
// stack to close the run's report on.
struct Overflow {
    FatalFault fault;
    void* faulting_thread = nullptr;
};
Overflow g_overflow;
HANDLE g_closer_ready = nullptr;

DWORD WINAPI close_after_overflow(LPVOID started) {
    SetEvent(static_cast<HANDLE>(started));
    WaitForSingleObject(g_closer_ready, INFINITE);
    if (const FatalFaultHandlers* handlers = g_handlers.load())
        handlers->close(g_overflow.fault, g_overflow.faulting_thread, false);
    end_process_for_fault(g_overflow.fault);
}

FatalFault fault_of_exception(DWORD code) {
    for (const KnownException& known : kKnownExceptions) {
        if (known.code == code)
            return FatalFault{known.name, known.description, code};
    }
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 8; ++i)
        g_unknown_name[12 + i] = kDigits[(code >> (28 - 4 * i)) & 0xF];
    return FatalFault{g_unknown_name, "unhandled exception", code};
}

// Where an exception happened: its faulting instruction, and the handler that the system's
// dispatch of it called. None for an abort, which the C runtime raises as a signal.
struct ExceptionSite {
    std::uintptr_t instruction = 0;
    std::uintptr_t handler = 0;
};

ExceptionSite site_of(const EXCEPTION_POINTERS* info, LONG(WINAPI* handler)(EXCEPTION_POINTERS*)) {
    return ExceptionSite{reinterpret_cast<std::uintptr_t>(info->ExceptionRecord->ExceptionAddress),
                         reinterpret_cast<std::uintptr_t>(handler)};
}

void handle(const FatalFault& fault, ExceptionSite site = {}) {
    const DWORD self = GetCurrentThreadId();
    DWORD expected = 0;
    if (!g_handling_thread.compare_exchange_strong(expected, self)) {
        // A fault inside the handling ends the process at once; one on another thread waits
        // for the handling thread to end it.
        if (expected == self)
            end_process_for_fault(fault);
        for (;;)
            Sleep(INFINITE);
    }
    g_handled_code.store(fault.code);
    detail::note_fault_site(self, site.instruction, site.handler);
    if (const FatalFaultHandlers* handlers = g_handlers.load()) {
        void* const faulting_thread = handlers->first_words(fault);
        if (fault.code == EXCEPTION_STACK_OVERFLOW && g_closer_ready != nullptr) {
            // What is left of the stack is too little for the rest: the closer does it.
            g_overflow = Overflow{fault, faulting_thread};
            SetEvent(g_closer_ready);
            for (;;)
                Sleep(INFINITE);
        }
        handlers->close(fault, faulting_thread, true);
    }
    end_process_for_fault(fault);
}

bool is_known_crash(DWORD code) {
    for (const KnownException& known : kKnownExceptions) {
        if (known.code == code)
            return true;
    }
    return false;
}

bool in_exit_phase() {
    if (g_exit_phase_slot == TLS_OUT_OF_INDEXES)
        return false;
    const DWORD last_error = GetLastError();  // the slot's read clears it
    const bool exiting = TlsGetValue(g_exit_phase_slot) != nullptr;
    SetLastError(last_error);
    return exiting;
}

LONG WINAPI on_exception_in_exit_phase(EXCEPTION_POINTERS* info) {
    const auto place = reinterpret_cast<std::uintptr_t>(info->ExceptionRecord->ExceptionAddress);
    const bool in_program = place >= g_program_start && place < g_program_end;
    if (in_program && is_known_crash(info->ExceptionRecord->ExceptionCode) && in_exit_phase())
        handle(fault_of_exception(info->ExceptionRecord->ExceptionCode),
               site_of(info, &on_exception_in_exit_phase));
    return EXCEPTION_CONTINUE_SEARCH;
}

void note_program_image() {
    const auto image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    g_program_start = reinterpret_cast<std::uintptr_t>(image);
    g_program_end = g_program_start + headers->OptionalHeader.SizeOfImage;
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
    handle(fault_of_exception(info->ExceptionRecord->ExceptionCode),
           site_of(info, &on_unhandled_exception));
    return EXCEPTION_EXECUTE_HANDLER;
}

void on_abort_signal(int) {
    handle(FatalFault{"abort", "abort() called", kAbortStatus});
}

DWORD WINAPI watchdog(LPVOID seconds) {
    Sleep(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(seconds)) * 1000);
    detail::seam_ends_process();
    TerminateProcess(GetCurrentProcess(), g_handled_code.load());
    return 0;
}

void keep_fault_room() {
    ULONG room = kFaultRoom;
    SetThreadStackGuarantee(&room);
}

}  // namespace

void install_fatal_fault_handlers(const FatalFaultHandlers* handlers) {
    g_handlers.store(handlers);
    keep_fault_room();
    // The closer is waiting before anything else happens: a process that ends at once (a
    // listing, say) never ends while a thread of its own is still starting.
    g_closer_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_closer_ready != nullptr && started != nullptr) {
        const HANDLE closer = CreateThread(nullptr, 256 * 1024, &close_after_overflow, started,
                                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (closer != nullptr) {
            WaitForSingleObject(started, INFINITE);
            CloseHandle(closer);
        }
    }
    if (started != nullptr)
        CloseHandle(started);
    // No dialog and no debugger for a crash: the handler reports it, then the process ends.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(&on_unhandled_exception);
    note_program_image();
    g_exit_phase_slot = TlsAlloc();
    AddVectoredExceptionHandler(1, &on_exception_in_exit_phase);
    std::signal(SIGABRT, &on_abort_signal);
}

void end_process_for_fault(const FatalFault& fault) {
    detail::seam_ends_process();
    TerminateProcess(GetCurrentProcess(), fault.code);
    ExitProcess(fault.code);
}

void end_process_for_fault_later(unsigned seconds) {
    const HANDLE thread =
        CreateThread(nullptr, 64 * 1024, &watchdog,
                     reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(seconds)), 0, nullptr);
    if (thread != nullptr)
        CloseHandle(thread);
}

namespace detail {

std::unique_ptr<unsigned char[]> make_fault_room() {
    return nullptr;  // the stack guarantee takes its room from the thread's own reserve
}

void* run_with_fault_room(unsigned char*, void* (*start)(void*), void* argument) {
    keep_fault_room();
    void* const result = start(argument);
    if (g_exit_phase_slot != TLS_OUT_OF_INDEXES)
        TlsSetValue(g_exit_phase_slot, reinterpret_cast<void*>(1));
    return result;
}

}  // namespace detail
}  // namespace run_front_end::platform
