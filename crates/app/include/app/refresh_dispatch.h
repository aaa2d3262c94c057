#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dashboard {

// A recipient id names one recipient's card; compared byte for byte. A refresh scope is an
// optional recipient id: absent means everything.
using RecipientId = std::string;
using RefreshScope = std::optional<RecipientId>;

// What a refresh service answers: nothing on success, else its error text.
using ServiceAnswer = std::optional<std::string>;

// The refresh service. Both operations are called through a read-only reference; a service
// that keeps state changes it internally.
template <typename Service>
concept RefreshBackend = requires(const Service& service, std::string_view recipient_id) {
    { service.refresh_all() } -> std::same_as<ServiceAnswer>;
    { service.refresh_recipient(recipient_id) } -> std::same_as<ServiceAnswer>;
};

// The result of one dispatch. `succeeded` holds exactly when `error` is absent.
struct RefreshOutcome {
    RefreshScope scope;
    bool succeeded = false;
    std::optional<std::string> error;
};

// The one path of every refresh request: exactly one service call, no retry, no validation
// of the id. A service failure is data in the outcome, never an error of the dispatch.
template <RefreshBackend Service>
RefreshOutcome dispatch_refresh(const Service& backend, RefreshScope scope) {
    ServiceAnswer answer =
        scope.has_value() ? backend.refresh_recipient(*scope) : backend.refresh_all();
    const bool succeeded = !answer.has_value();
    return RefreshOutcome{std::move(scope), succeeded, std::move(answer)};
}

}  // namespace dashboard
