// A faulty model: upsert_card creates the card but never sets its refresh control.
#define upsert_card upsert_card_with_control
#include "../../crates/app/src/dashboard_state.cpp"
#undef upsert_card

namespace dashboard {

void upsert_card(DashboardState& state, std::string_view recipient_id, std::optional<bool>) {
    upsert_card_with_control(state, recipient_id, std::nullopt);
}

}  // namespace dashboard
