// POSIX side of interrupts: SIGINT, SIGTERM and SIGHUP. The handler says the first words on
// whichever thread the signal came to, which may be in the middle of anything; the rest is done
// by a thread kept waiting for it, woken by a semaphore (which a handler may post), and the
// process then ends by the signal's own default action, so that whoever sent it sees it.

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform.h"
#include "process_end_detail.h"

namespace run_front_end::platform {
namespace {

struct InterruptSignal {
    int number;
    Interrupt interrupt;
};
constexpr InterruptSignal kInterruptSignals[] = {
    {SIGINT, {"SIGINT", "interrupt", SIGINT}},
    {SIGTERM, {"SIGTERM", "termination request", SIGTERM}},
    {SIGHUP, {"SIGHUP", "hang-up", SIGHUP}},
};

std::atomic<const InterruptHandlers*> g_handlers{nullptr};
std::atomic<pid_t> g_installing_process{0};
// The first interrupt's signal number; 0 while there was none.
std::atomic<int> g_interrupt{0};
sem_t g_wake_closer;
bool g_closer_waiting = false;

const Interrupt& interrupt_of(int number) {
    for (const InterruptSignal& known : kInterruptSignals) {
        if (known.number == number)
            return known.interrupt;
    }
    return kInterruptSignals[0].interrupt;
}

[[noreturn]] void end_for_interrupt(int number) {
    detail::end_by_signal(number);
}

void on_closing_too_long(int) {
    end_for_interrupt(g_interrupt.load());
}

void on_interrupt(int number) {
    const InterruptHandlers* handlers = g_handlers.load();
    int expected = 0;
    const bool first = g_interrupt.compare_exchange_strong(expected, number);
    // A second interrupt, an interrupt in a child process after fork, or one with nothing to
    // close ends the process at once.
    if (!first || handlers == nullptr || !g_closer_waiting ||
        getpid() != g_installing_process.load()) {
        end_for_interrupt(first ? number : expected);
    }
    if (!handlers->first_words(interrupt_of(number)))
        end_for_interrupt(number);
    struct sigaction watchdog {};
    watchdog.sa_handler = &on_closing_too_long;
    sigemptyset(&watchdog.sa_mask);
    sigaction(SIGALRM, &watchdog, nullptr);
    alarm(kInterruptClosingSeconds);
    sem_post(&g_wake_closer);
}

void* close_after_interrupt(void*) {
    while (sem_wait(&g_wake_closer) != 0 && errno == EINTR) {
    }
    const int number = g_interrupt.load();
    if (const InterruptHandlers* handlers = g_handlers.load())
        handlers->close(interrupt_of(number));
    end_for_interrupt(number);
}

}  // namespace

void install_interrupt_handlers(const InterruptHandlers* handlers) {
    g_handlers.store(handlers);
    g_installing_process.store(getpid());
    if (!g_closer_waiting && sem_init(&g_wake_closer, 0, 0) == 0) {
        pthread_t closer;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        g_closer_waiting =
            pthread_create(&closer, &attributes, &close_after_interrupt, nullptr) == 0;
        pthread_attr_destroy(&attributes);
    }
    for (const InterruptSignal& known : kInterruptSignals) {
        struct sigaction previous {};
        sigaction(known.number, nullptr, &previous);
        // A signal the process was started with ignored stays ignored (nohup, a background job).
        if (previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = &on_interrupt;
        action.sa_flags = SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(known.number, &action, nullptr);
    }
}

}  // namespace run_front_end::platform
