#pragma once

// Where the fault being handled happened, as the platform's fault handlers note it for the
// stack captures of the faulting thread. Included by the platform implementations only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform.h"

namespace run_front_end::platform::detail {

// Notes, on the thread that handles a fault, the faulting instruction's address (0 when the
// system did not tell it) and the start of the handler routine the system called for the
// fault, whose frame is the innermost one outward of the system's delivery of the fault. Only
// plain stores: safe inside a signal handler.
void note_fault_site(std::uint64_t thread, std::uintptr_t instruction, std::uintptr_t handler);

// The place in `addresses`, a stack the calling thread captured just now (innermost first), of
// the faulting frame of the fault this thread handles; `addresses.size()` when there is none.
// Recursion may leave return addresses equal to the faulting instruction's outward of it, so
// the innermost one is taken.
std::size_t faulting_frame(std::span<const std::uintptr_t> addresses);

// Where the frames of the system's delivery of the fault (a signal's return trampoline, the
// exception dispatch) start in `frames`, whose routines are looked up: they are those between
// the handler's frame and the faulting frame at `faulting`. `faulting` itself when the
// handler's frame is not seen, which leaves nothing out.
std::size_t fault_delivery_start(std::span<const StackFrame> frames, std::size_t faulting);

// Leaves out of `frames` and of `modules` beside them (one entry a frame) the frames of the
// system's delivery of the fault, when `faulting` is the place of the faulting frame.
template <typename Module>
void drop_fault_delivery(std::vector<StackFrame>& frames, std::vector<Module>& modules,
                         std::size_t faulting) {
    if (faulting >= frames.size())
        return;
    const auto delivery = static_cast<std::ptrdiff_t>(fault_delivery_start(frames, faulting));
    const auto end = static_cast<std::ptrdiff_t>(faulting);
    frames.erase(frames.begin() + delivery, frames.begin() + end);
    modules.erase(modules.begin() + delivery, modules.begin() + end);
}

// The address a frame's routine and position are looked up at: a return address one byte
// back, which stays inside the call even when the call ends its routine; the faulting
// instruction's as it is, since the byte before it is another instruction's.
inline std::uintptr_t lookup_address(const StackFrame& frame) {
    return frame.exact ? frame.address : frame.address - 1;
}

}  // namespace run_front_end::platform::detail
