#include "throw_site_records.h"

#include <cstdint>
#include <cstring>
#include <exception>

#include "platform.h"

namespace run_front_end::platform {
namespace detail {

std::atomic<std::uint32_t> g_throw_site_recording{0};

namespace {

constexpr std::size_t kThrowSiteSlots = 4;

// Constant-initialised and trivially destroyed: safe to use from every throw, also while
// the thread's other thread_local objects are destroyed.
struct ThreadThrowSites {
    ThrowSite slots[kThrowSiteSlots];
    std::size_t next = 0;
};
thread_local ThreadThrowSites t_throw_sites;

}  // namespace

ThrowSite& next_throw_site() {
    ThreadThrowSites& sites = t_throw_sites;
    ThrowSite& site = sites.slots[sites.next];
    sites.next = (sites.next + 1) % kThrowSiteSlots;
    site.object = nullptr;
    return site;
}

}  // namespace detail

void set_throw_site_recording(bool on) {
    static std::atomic<std::uint32_t> last_recording{0};
    if (!on) {
        detail::g_throw_site_recording.store(0, std::memory_order_relaxed);
        return;
    }
    // A recording in progress goes on; else a new one starts, never numbered 0.
    std::uint32_t off = 0;
    std::uint32_t next = last_recording.fetch_add(1, std::memory_order_relaxed) + 1;
    if (next == 0)
        next = last_recording.fetch_add(1, std::memory_order_relaxed) + 1;
    detail::g_throw_site_recording.compare_exchange_strong(off, next, std::memory_order_relaxed);
}

std::span<const std::uintptr_t> throw_site_routines() {
    static const std::uintptr_t routines[] = {
        reinterpret_cast<std::uintptr_t>(&detail::record_throw_site),
        reinterpret_cast<std::uintptr_t>(&__wrap___cxa_throw),
    };
    return routines;
}

std::vector<std::uintptr_t> handled_exception_throw_site() {
#if defined(__GLIBCXX__)
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return {};
    // The C++ runtime's exception pointer is the thrown object's address, which the throw
    // got; the type tells a later exception at the same address from the recorded one.
    static_assert(sizeof(std::exception_ptr) == sizeof(void*));
    const void* object = nullptr;
    std::memcpy(&object, static_cast<const void*>(&current), sizeof object);
    const void* type = current.__cxa_exception_type();
    // While one recording lasts every throw is recorded: the newest record of the object is
    // that of its throw, older ones are of exceptions that were there before it.
    const std::uint32_t recording = detail::g_throw_site_recording.load(std::memory_order_relaxed);
    if (recording == 0)
        return {};
    const detail::ThreadThrowSites& sites = detail::t_throw_sites;
    for (std::size_t age = 1; age <= detail::kThrowSiteSlots; ++age) {
        const detail::ThrowSite& site =
            sites.slots[(sites.next + detail::kThrowSiteSlots - age) % detail::kThrowSiteSlots];
        if (site.object == object && site.type == type && site.recording == recording) {
            std::vector<std::uintptr_t> addresses;
            addresses.reserve(site.count);
            for (std::size_t i = 0; i < site.count; ++i)
                addresses.push_back(reinterpret_cast<std::uintptr_t>(site.addresses[i]));
            return addresses;
        }
    }
#endif
    return {};
}

}  // namespace run_front_end::platform
