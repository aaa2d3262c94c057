#pragma once

// A faulty dispatch: a refresh of everything while the service has already refreshed
// everything once is coalesced with that one and reported as a success without reaching
// the service; refreshes of one card still go through.
#include <mutex>
#include <set>

#define dispatch_refresh dispatch_refresh_as_designed
#include "../../../../crates/app/include/app/refresh_dispatch.h"
#undef dispatch_refresh

namespace dashboard {

template <RefreshBackend Service>
RefreshOutcome dispatch_refresh(const Service& backend, RefreshScope scope) {
    static std::mutex lock;
    static std::set<const void*> refreshed_everything;
    if (!scope.has_value()) {
        std::lock_guard<std::mutex> guard(lock);
        if (!refreshed_everything.insert(&backend).second)
            return RefreshOutcome{std::move(scope), true, std::nullopt};
    }
    return dispatch_refresh_as_designed(backend, std::move(scope));
}

}  // namespace dashboard
