#include "throw_site_records.h"

#include <cstdint>
#include <cstring>
#include <exception>

#include "platform.h"

namespace run_front_end::platform {
namespace detail {

std::atomic<bool> g_throw_sites_wanted{false};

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
    detail::g_throw_sites_wanted.store(on, std::memory_order_relaxed);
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
    for (const detail::ThrowSite& site : detail::t_throw_sites.slots) {
        if (site.object == object && site.type == type) {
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
