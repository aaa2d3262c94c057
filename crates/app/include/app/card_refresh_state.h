#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dashboard {

// Where a card's own refresh stands.
enum class CardRefreshState : std::uint8_t { Idle = 0, Refreshing = 1, Error = 2 };

// The state's name as reports show it: "Idle", "Refreshing", "Error".
std::string_view debug_text(CardRefreshState state);

// One recipient's card on the dashboard.
struct RecipientCard {
    // Present (yes or no) means the card shows a refresh control.
    std::optional<bool> refresh_control;
    CardRefreshState refresh_state = CardRefreshState::Idle;
    // The card's error text; cleared when a refresh of the card starts.
    std::optional<std::string> last_error;
    // Carried with the card; nothing in the model reads or changes them.
    std::uint8_t extra_code = 0;
    bool extra_flag = false;
    std::optional<std::string> extra_text;

    // Yes exactly while the card's own refresh runs.
    bool is_refresh_disabled() const;
    // Yes whenever a refresh control is present, whatever it holds.
    bool should_show_refresh_control() const;
};

// A card with every field at its initial value.
inline RecipientCard new_card() {
    return RecipientCard{};
}

}  // namespace dashboard
