/*
 * Both writers reach their card through one find-or-insert helper, so an unknown id first gains a
 * default card, while find_card leaves the map as it is.
 */
#include "app/dashboard_state.h"

namespace dashboard {
namespace {

// The card for the id, inserted as a new card when the id has none.
RecipientCard& card_for(DashboardState& state, std::string_view recipient_id) {
    // An id already present keeps its card untouched; new_card() is used only for a new id.
    auto [position, inserted] = state.cards.try_emplace(std::string(recipient_id), new_card());
    (void)inserted;
    return position->second;
}

}  // namespace

DashboardState new_dashboard() {
    return DashboardState{};
}

void upsert_card(DashboardState& state, std::string_view recipient_id,
                 std::optional<bool> refresh_control) {
    card_for(state, recipient_id).refresh_control = refresh_control;
}

void set_refreshing(DashboardState& state, std::string_view recipient_id, bool refreshing) {
    RecipientCard& card = card_for(state, recipient_id);
    if (refreshing) {
        card.refresh_state = CardRefreshState::Refreshing;
        card.last_error.reset();
    } else {
        card.refresh_state = CardRefreshState::Idle;
    }
}

const RecipientCard* find_card(const CardMap& cards, std::string_view recipient_id) {
    auto found = cards.find(recipient_id);
    // The pointer survives a rehash from later inserts, but not the erasure of this card.
    return found == cards.end() ? nullptr : &found->second;
}

}  // namespace dashboard
