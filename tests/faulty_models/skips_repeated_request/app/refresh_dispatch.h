#pragma once

// A faulty dispatch: a request for the same scope as the one before it on the same service
// is taken as already done and reported as a success without reaching the service.
#include <map>
#include <mutex>

#define dispatch_refresh dispatch_refresh_as_designed
#include "../../../../crates/app/include/app/refresh_dispatch.h"
#undef dispatch_refresh

namespace dashboard {

template <RefreshBackend Service>
RefreshOutcome dispatch_refresh(const Service& backend, RefreshScope scope) {
    static std::mutex lock;
    static std::map<const void*, RefreshScope> previous_by_service;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto [previous, first] = previous_by_service.try_emplace(&backend, scope);
        if (!first && previous->second == scope)
            return RefreshOutcome{std::move(scope), true, std::nullopt};
        previous->second = scope;
    }
    return dispatch_refresh_as_designed(backend, std::move(scope));
}

}  // namespace dashboard
