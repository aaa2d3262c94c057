// A faulty model: set_refreshing creates the card but leaves its state alone.
#define set_refreshing set_refreshing_as_designed
#include "../../crates/app/src/dashboard_state.cpp"
#undef set_refreshing

namespace dashboard {

void set_refreshing(DashboardState& state, std::string_view recipient_id, bool) {
    set_refreshing_as_designed(state, recipient_id, false);
}

}  // namespace dashboard
