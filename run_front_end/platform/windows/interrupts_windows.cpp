// Windows side of interrupts: the console's control events. The system calls the handler
// routine on a thread it starts for the event, a thread where locking is fine: the routine
// says the first words, then does the rest there too, under a watchdog that ends the process
// when the rest takes too long. A second event ends the process at once. The process always
// ends with STATUS_CONTROL_C_EXIT, as it would have without the handler.

#include <atomic>
#include <cstdint>

#include "platform.h"
#include "process_end_detail.h"
#include "windows_api.h"

namespace run_front_end::platform {
namespace {

constexpr Interrupt kConsoleEvents[] = {
    {"CTRL_C_EVENT", "Ctrl-C", CTRL_C_EVENT},
    {"CTRL_BREAK_EVENT", "Ctrl-Break", CTRL_BREAK_EVENT},
    {"CTRL_CLOSE_EVENT", "console closed", CTRL_CLOSE_EVENT},
    {"CTRL_LOGOFF_EVENT", "user logging off", CTRL_LOGOFF_EVENT},
    {"CTRL_SHUTDOWN_EVENT", "system shutting down", CTRL_SHUTDOWN_EVENT},
};
constexpr Interrupt kUnknownEvent{"console control event", "console control event", 0};

std::atomic<const InterruptHandlers*> g_handlers{nullptr};
// Set by the first event; every later one ends the process at once.
std::atomic<bool> g_interrupted{false};

const Interrupt& interrupt_of(DWORD event) {
    for (const Interrupt& known : kConsoleEvents) {
        if (known.code == event)
            return known;
    }
    return kUnknownEvent;
}

[[noreturn]] void end_for_interrupt() {
    detail::seam_ends_process();
    for (;;)
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

DWORD WINAPI end_when_closing_takes_too_long(LPVOID) {
    Sleep(kInterruptClosingSeconds * 1000);
    end_for_interrupt();
}

BOOL WINAPI on_console_event(DWORD event) {
    const InterruptHandlers* handlers = g_handlers.load();
    if (g_interrupted.exchange(true) || handlers == nullptr)
        end_for_interrupt();
    const Interrupt& interrupt = interrupt_of(event);
    if (!handlers->first_words(interrupt))
        end_for_interrupt();
    const HANDLE watchdog = CreateThread(nullptr, 64 * 1024, &end_when_closing_takes_too_long,
                                         nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (watchdog != nullptr)
        CloseHandle(watchdog);
    handlers->close(interrupt);
    end_for_interrupt();
}

}  // namespace

void install_interrupt_handlers(const InterruptHandlers* handlers) {
    g_handlers.store(handlers);
    static const bool installed = SetConsoleCtrlHandler(&on_console_event, TRUE) != 0;
    (void)installed;
}

}  // namespace run_front_end::platform
