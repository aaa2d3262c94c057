/*
 * Answers questions about a card's refresh from its stored fields alone, changing nothing.
 */
#include "app/card_refresh_state.h"

namespace dashboard {

std::string_view debug_text(CardRefreshState state) {
    switch (state) {
        case CardRefreshState::Idle:
            return "Idle";
        case CardRefreshState::Refreshing:
            return "Refreshing";
        case CardRefreshState::Error:
            return "Error";
    }
    // Reached only by a value outside the three enumerators, which a cast can produce.
    return "Idle";
}

bool RecipientCard::is_refresh_disabled() const {
    return refresh_state == CardRefreshState::Refreshing;
}

bool RecipientCard::should_show_refresh_control() const {
    return refresh_control.has_value();
}

}  // namespace dashboard
