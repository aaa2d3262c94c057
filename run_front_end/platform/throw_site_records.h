#pragma once

// The stacks at which C++ exceptions were thrown, kept per thread for the report of an
// exception that escapes a test: only raw return addresses, tied to the thrown object. The
// platform's interception of the C++ runtime's throw (posix/, windows/) fills them.

#include <atomic>
#include <cstddef>
#include <cstdint>

// The interception of the C++ runtime's throw (posix/, windows/), which calls
// record_throw_site while a recording is in progress.
extern "C" void __wrap___cxa_throw(void* object, void* type, void (*destroy)(void*));

namespace run_front_end::platform::detail {

// Enough for a trimmed trace (which looks at 101 frames) and most complete ones.
inline constexpr std::size_t kThrowSiteFrames = 128;

struct ThrowSite {
    const void* object = nullptr;  // the thrown object; null while the slot is unused or filled
    const void* type = nullptr;    // its std::type_info
    std::uint32_t recording = 0;   // the recording it belongs to (g_throw_site_recording)
    std::size_t count = 0;
    void* addresses[kThrowSiteFrames] = {};
};

// The recording in progress, 0 while throws record nothing: read with one relaxed load on every
// throw. Each time recording starts it gets a new number, so that a record kept from an earlier
// one, when throws went unrecorded in between, is never taken for a later throw's.
extern std::atomic<std::uint32_t> g_throw_site_recording;

// The slot the calling thread's next throw fills: the oldest of a few, so that an exception
// thrown and caught while another one unwinds (inside a destructor) leaves the other's record.
// Its object is null until the record is complete.
ThrowSite& next_throw_site();

// Records the calling thread's stack in next_throw_site(), its own frame first: the
// platform's stack capture, kept out of line so that it has that frame.
void record_throw_site(void* object, void* type, std::uint32_t recording);

}  // namespace run_front_end::platform::detail
