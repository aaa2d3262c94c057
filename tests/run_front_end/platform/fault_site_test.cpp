// The faulting frame of a crash and the system's delivery of it, as the stack capture of the
// faulting thread finds them from the site its fault handler noted.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "fault_site.h"
#include "platform.h"

namespace run_front_end::platform {
namespace {

constexpr std::uintptr_t kFault = 0x5000;
constexpr std::uintptr_t kHandler = 0x9000;

// Notes a site for the calling thread while it lives; the site is process-wide, so it is
// cleared again for the tests that follow.
struct NotedSite {
    NotedSite(std::uint64_t thread, std::uintptr_t instruction, std::uintptr_t handler) {
        detail::note_fault_site(thread, instruction, handler);
    }
    ~NotedSite() { detail::note_fault_site(0, 0, 0); }
};

TEST(FaultSite, FaultingFrameIsTheInnermostAddressOfTheFaultOnTheFaultingThreadOnly) {
    const std::vector<std::uintptr_t> stack = {0x100, 0x200, kFault, 0x300, kFault, 0x400};
    {
        const NotedSite site(current_thread_id(), kFault, kHandler);
        // Recursion may have left the same address as a return address outward of it.
        EXPECT_EQ(detail::faulting_frame(stack), 2u);
        std::size_t on_other_thread = 0;
        std::thread([&] { on_other_thread = detail::faulting_frame(stack); }).join();
        EXPECT_EQ(on_other_thread, stack.size());
    }
    {
        // The system told no faulting instruction (an abort).
        const std::vector<std::uintptr_t> with_zero = {0x100, 0};
        const NotedSite site(current_thread_id(), 0, kHandler);
        EXPECT_EQ(detail::faulting_frame(with_zero), with_zero.size());
    }
}

StackFrame frame_of(std::uintptr_t routine) {
    StackFrame frame;
    frame.routine = routine;
    return frame;
}

TEST(FaultSite, DeliveryIsWhatLiesBetweenTheHandlersFrameAndTheFaultingFrame) {
    struct Case {
        const char* what;
        std::uintptr_t handler;
        std::vector<std::uintptr_t> routines;  // the faulting frame last
        std::size_t start;
    };
    const Case cases[] = {
        {"a trampoline", kHandler, {0x10, kHandler, 0, 0x30}, 2},
        {"a dispatch of several frames", kHandler, {kHandler, 0x20, 0x21, 0x22, 0x30}, 1},
        {"nothing in between", kHandler, {0x10, kHandler, 0x30}, 2},
        {"the handler's frame is not seen", kHandler, {0x10, 0, 0x30}, 2},
        // Frames whose routine is unknown never pass for the handler's.
        {"no handler noted", 0, {0x10, 0, 0x20, 0x30}, 3},
    };
    for (const Case& c : cases) {
        const NotedSite site(current_thread_id(), kFault, c.handler);
        std::vector<StackFrame> frames;
        for (const std::uintptr_t routine : c.routines)
            frames.push_back(frame_of(routine));
        EXPECT_EQ(detail::fault_delivery_start(frames, frames.size() - 1), c.start) << c.what;
    }
}

}  // namespace
}  // namespace run_front_end::platform
