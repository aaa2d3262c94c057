#pragma once

// The part of thread creation under hooks (see ThreadCreationHooks in platform.h) that both
// platform implementations share; each calls create_with_hooks from its interception of
// the system's thread creation. Included by the platform implementations only.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>

#include "platform.h"

namespace run_front_end::platform::detail {

// The hooks in force; set once at start-up, read at every thread creation.
inline std::atomic<const ThreadCreationHooks*> g_thread_creation_hooks{nullptr};

// What a thread created under the hooks starts with.
struct HandedOver {
    const ThreadCreationHooks* hooks;
    void* inherited;
    void* (*start)(void*);
    void* argument;
};

// Room for the fatal-fault handler to run on, so that the overflow of a thread's stack can
// still be reported: memory of its own where the platform needs it (a signal stack), else
// nothing (null). Made for a thread before it starts.
std::unique_ptr<unsigned char[]> make_fault_room();
// Runs `start(argument)` on the calling thread with `room` (from make_fault_room) in use for
// the fatal-fault handler. Each platform implementation has its own.
void* run_with_fault_room(unsigned char* room, void* (*start)(void*), void* argument);

inline void* run_handed_over(void* raw) {
    const HandedOver handed = *static_cast<HandedOver*>(raw);
    delete static_cast<HandedOver*>(raw);
    return handed.hooks->run(handed.inherited, handed.start, handed.argument);
}

inline void* start_handed_over(void* raw) {
    const std::unique_ptr<unsigned char[]> room = make_fault_room();
    return run_with_fault_room(room.get(), &run_handed_over, raw);
}

// Creates a thread through `create` (the system's own creation), with the hooks around it.
template <typename Create, typename Thread, typename Attributes>
int create_with_hooks(Create create, Thread* thread, const Attributes* attributes,
                      void* (*start)(void*), void* argument) {
    const ThreadCreationHooks* hooks = g_thread_creation_hooks.load(std::memory_order_acquire);
    void* inherited = hooks != nullptr ? hooks->inherit() : nullptr;
    if (inherited == nullptr)
        return create(thread, attributes, start, argument);
    auto* handed = new (std::nothrow) HandedOver{hooks, inherited, start, argument};
    if (handed == nullptr) {
        hooks->discard(inherited);
        return EAGAIN;
    }
    const int result = create(thread, attributes, &start_handed_over, handed);
    if (result != 0) {
        hooks->discard(inherited);
        delete handed;
    }
    return result;
}

}  // namespace run_front_end::platform::detail
