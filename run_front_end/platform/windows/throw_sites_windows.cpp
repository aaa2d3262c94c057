// The C++ runtime's throw (__cxa_throw), intercepted so that every throw can record its
// stack (throw_site_records.h). The C++ runtime is linked statically into every program on the
// run front end (its link options), and with --wrap=__cxa_throw, so that every throw of the
// linked objects, the runtime's own included (std::vector::at), comes to __wrap___cxa_throw
// first, and __real___cxa_throw is the runtime's own.
//
// Nothing here may throw, and the record allocates nothing: only the addresses are kept.

#include <atomic>
#include <cstdint>

#include "platform.h"
#include "throw_site_records.h"
#include "windows_api.h"

// Declared as returning, like the wrap below, so that the wrap passes the throw on by a tail
// call: the unwinding then finds no frame of it to pass, and a throw costs what it cost
// without it.
extern "C" void __real___cxa_throw(void*, void*, void (*)(void*));

namespace run_front_end::platform::detail {

[[gnu::noinline]] void record_throw_site(void* object, void* type, std::uint32_t recording) {
    ThrowSite& site = next_throw_site();
    site.count =
        RtlCaptureStackBackTrace(0, static_cast<DWORD>(kThrowSiteFrames), site.addresses, nullptr);
    site.type = type;
    site.recording = recording;
    site.object = object;
}

}  // namespace run_front_end::platform::detail

extern "C" void __wrap___cxa_throw(void* object, void* type, void (*destroy)(void*)) {
    if (const std::uint32_t recording =
            run_front_end::platform::detail::g_throw_site_recording.load(std::memory_order_relaxed))
        run_front_end::platform::detail::record_throw_site(object, type, recording);
    __real___cxa_throw(object, type, destroy);
}
