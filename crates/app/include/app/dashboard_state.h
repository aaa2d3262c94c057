#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/card_refresh_state.h"

namespace dashboard {

// Hashing that lets maps keyed by std::string be searched with a string_view.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

using CardMap = std::unordered_map<std::string, RecipientCard, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// View members of the dashboard; nothing in the model reads or changes them.
struct Section {
    std::string text;
    TextSet first_set;
    TextSet second_set;
    std::optional<bool> choice;
    std::optional<std::string> note;
    bool flag = false;
};

struct SectionGroup {
    bool group_flag = false;
    std::array<Section, 4> sections{};
    std::optional<std::chrono::system_clock::time_point> group_time;
};

// A plain fixed-size value that owns no storage.
struct KeyedValue {
    std::int64_t number = 0;
};

struct KeyedValues {
    std::unordered_map<std::string, KeyedValue, TextHash, std::equal_to<>> values;
    std::optional<std::filesystem::path> path;
};

// The dashboard's model: one card per recipient id. Every operation acts on one card only.
struct DashboardState {
    CardMap cards;
    SectionGroup section_group;
    KeyedValues keyed_values;
};

DashboardState new_dashboard();

// Sets the card's refresh control, creating the card when the id has none.
void upsert_card(DashboardState& state, std::string_view recipient_id,
                 std::optional<bool> refresh_control);

// Starts (yes) or ends (no) the card's refresh, creating the card when the id has none.
// Starting clears the card's error text; ending keeps it.
void set_refreshing(DashboardState& state, std::string_view recipient_id, bool refreshing);

// The card stored under the id, or nothing. Never inserts.
const RecipientCard* find_card(const CardMap& cards, std::string_view recipient_id);

}  // namespace dashboard
