// A faulty model: starting or ending a refresh changes every card, not just the one asked.
#define set_refreshing set_refreshing_of_one_card
#include "../../crates/app/src/dashboard_state.cpp"
#undef set_refreshing

namespace dashboard {

void set_refreshing(DashboardState& state, std::string_view recipient_id, bool refreshing) {
    set_refreshing_of_one_card(state, recipient_id, refreshing);
    for (const auto& [id, card] : state.cards)
        set_refreshing_of_one_card(state, id, refreshing);
}

}  // namespace dashboard
