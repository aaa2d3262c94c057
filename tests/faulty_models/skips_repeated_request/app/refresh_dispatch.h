#pragma once

// A faulty dispatch: a request for the same scope as the one before it on this thread is
// taken as already done and reported as a success without reaching the service.
#define dispatch_refresh dispatch_refresh_as_designed
#include "../../../../crates/app/include/app/refresh_dispatch.h"
#undef dispatch_refresh

namespace dashboard {

template <RefreshBackend Service>
RefreshOutcome dispatch_refresh(const Service& backend, RefreshScope scope) {
    thread_local std::optional<RefreshScope> previous;
    if (previous.has_value() && *previous == scope)
        return RefreshOutcome{std::move(scope), true, std::nullopt};
    previous = scope;
    return dispatch_refresh_as_designed(backend, std::move(scope));
}

}  // namespace dashboard
