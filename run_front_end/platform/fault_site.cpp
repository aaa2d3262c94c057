#include "fault_site.h"

#include <algorithm>
#include <atomic>

namespace run_front_end::platform::detail {
namespace {

// Only the first fault is handled (later ones wait for the process's end), so one site does.
std::atomic<std::uint64_t> g_thread{0};
std::atomic<std::uintptr_t> g_instruction{0};
std::atomic<std::uintptr_t> g_handler{0};

}  // namespace

void note_fault_site(std::uint64_t thread, std::uintptr_t instruction, std::uintptr_t handler) {
    g_instruction.store(instruction);
    g_handler.store(handler);
    g_thread.store(thread);
}

std::size_t faulting_frame(std::span<const std::uintptr_t> addresses) {
    const std::uintptr_t instruction = g_instruction.load();
    // Another thread's stack may hold the same address as a return address.
    if (instruction == 0 || g_thread.load() != current_thread_id())
        return addresses.size();
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (addresses[i] == instruction)
            return i;
    }
    return addresses.size();
}

std::size_t fault_delivery_start(std::span<const StackFrame> frames, std::size_t faulting) {
    const std::uintptr_t handler = g_handler.load();
    if (handler == 0)
        return faulting;
    for (std::size_t i = std::min(faulting, frames.size()); i-- > 0;) {
        if (frames[i].routine == handler)
            return i + 1;
    }
    return faulting;
}

}  // namespace run_front_end::platform::detail
