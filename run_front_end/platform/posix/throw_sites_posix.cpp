// The C++ runtime's throw (__cxa_throw), intercepted so that every throw can record its
// stack (throw_site_records.h), the way posix/process_exit_posix.cpp intercepts exit:
//
// - The program defines __cxa_throw itself, weakly: in a dynamic link its definition comes
//   first for every caller, the C++ runtime's own throws (std::vector::at) included, and calls
//   on to the next definition (a sanitizer's interception or the C++ runtime's), looked up once.
// - The program is linked with --wrap=__cxa_throw (the run front end's link options), so that
//   in a static link, where the runtime's strong definition takes the place of the weak one
//   here, every throw of the linked objects, the runtime's own included, reaches
//   __wrap___cxa_throw, which then calls the runtime's through __real___cxa_throw.
//
// Nothing here may throw, and the record allocates nothing: only the addresses are kept.

#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdint>

#include "platform.h"
#include "throw_site_records.h"

namespace run_front_end::platform {
namespace {

using Throw = void (*)(void*, void*, void (*)(void*));

}  // namespace
}  // namespace run_front_end::platform

// What --wrap makes of the original name: in a static link the C++ runtime's definition;
// weak, so that a program linked without the wrap still links. Declared as returning, like
// the interceptions below, so that they can pass the throw on by a tail call: the unwinding
// then finds no frame of theirs to pass, and a throw costs what it cost without them.
extern "C" void __real___cxa_throw(void*, void*, void (*)(void*)) __attribute__((weak));
// The C++ runtime's rethrow comes from the same object of the static runtime as its throw:
// referring to it makes a static link take that object, whose strong throw then takes the
// place of the weak one below, which could not call on to anything there.
extern "C" [[noreturn]] void __cxa_rethrow();

namespace run_front_end::platform {
namespace {

[[gnu::used]] void (*const g_keep_runtime_throw)() = &__cxa_rethrow;

Throw look_up_next_throw() {
    if (const auto next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw")))
        return next;
    return &__real___cxa_throw;
}

Throw next_throw() {
    static const Throw next = look_up_next_throw();
    if (next == nullptr)
        __builtin_trap();
    return next;
}

void note_throw(void* object, void* type) {
    if (const std::uint32_t recording =
            detail::g_throw_site_recording.load(std::memory_order_relaxed))
        detail::record_throw_site(object, type, recording);
}

}  // namespace
}  // namespace run_front_end::platform

extern "C" void __wrap___cxa_throw(void* object, void* type, void (*destroy)(void*)) {
    run_front_end::platform::note_throw(object, type);
    run_front_end::platform::next_throw()(object, type, destroy);
}

// The same routine under the runtime's name.
extern "C" void __cxa_throw(void* object, void* type, void (*destroy)(void*))
    __attribute__((weak, alias("__wrap___cxa_throw")));

namespace run_front_end::platform::detail {

[[gnu::noinline]] void record_throw_site(void* object, void* type, std::uint32_t recording) {
    ThrowSite& site = next_throw_site();
    const int count = backtrace(site.addresses, static_cast<int>(kThrowSiteFrames));
    site.count = count > 0 ? static_cast<std::size_t>(count) : 0;
    site.type = type;
    site.recording = recording;
    site.object = object;
}

}  // namespace run_front_end::platform::detail
