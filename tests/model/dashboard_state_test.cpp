/*
 * Builds a new dashboard in each state test, changes it through upsert_card and set_refreshing,
 * and reads the result back through the card helper or find_card. The card tests need no
 * dashboard: they set the two fields of a RecipientCard directly and ask it its questions. One
 * test also writes to state.cards to put a card in Error, because set_refreshing moves a card
 * between Idle and Refreshing.
 */
#include "app/dashboard_state.h"

#include <gtest/gtest.h>

namespace {

using dashboard::CardRefreshState;
using dashboard::DashboardState;
using dashboard::RecipientCard;

// Throws when the id is missing, so a test can use the result without a null check and GoogleTest
// reports the exception as a failure. The reference points into the given state.
const RecipientCard& card(const DashboardState& state, std::string_view id) {
    const RecipientCard* found = dashboard::find_card(state.cards, id);
    if (found == nullptr)
        throw std::runtime_error("no card " + std::string(id));
    return *found;
}

TEST(CardTest, QuestionsFollowStateAndControl) {
    struct Case {
        std::optional<bool> control;
        // The two questions do not depend on each other: the presence of control, not its value,
        // decides whether it is shown, and Refreshing alone disables it.
        CardRefreshState state;
        bool shows_control;
        bool disabled;
    };
    const Case cases[] = {
        {std::nullopt, CardRefreshState::Idle, false, false},
        {true, CardRefreshState::Idle, true, false},
        {false, CardRefreshState::Idle, true, false},  // present-no still shows the control
        {false, CardRefreshState::Refreshing, true, true},
        {std::nullopt, CardRefreshState::Refreshing, false, true},
        {true, CardRefreshState::Error, true, false},
    };
    for (const Case& c : cases) {
        RecipientCard subject;
        subject.refresh_control = c.control;
        subject.refresh_state = c.state;
        EXPECT_EQ(subject.should_show_refresh_control(), c.shows_control);
        EXPECT_EQ(subject.is_refresh_disabled(), c.disabled);
    }
}

TEST(CardTest, StatesRenderByName) {
    EXPECT_EQ(dashboard::debug_text(CardRefreshState::Idle), "Idle");
    EXPECT_EQ(dashboard::debug_text(CardRefreshState::Refreshing), "Refreshing");
    EXPECT_EQ(dashboard::debug_text(CardRefreshState::Error), "Error");
}

TEST(DashboardStateTest, NewStateHasNoCards) {
    const DashboardState state = dashboard::new_dashboard();
    EXPECT_TRUE(state.cards.empty());
    EXPECT_EQ(dashboard::find_card(state.cards, "r-1"), nullptr);
    EXPECT_EQ(dashboard::find_card(state.cards, ""), nullptr);
    // The sections are there from the start, before the first card is added.
    EXPECT_EQ(state.section_group.sections.size(), 4u);
    EXPECT_FALSE(state.keyed_values.path.has_value());
}

TEST(DashboardStateTest, RefreshingOneCardLeavesTheOtherInteractive) {
    DashboardState state = dashboard::new_dashboard();
    dashboard::upsert_card(state, "r-1", true);
    dashboard::upsert_card(state, "r-2", false);
    // Names r-1 alone; the r-2 checks below fail if the change spreads to other cards.
    dashboard::set_refreshing(state, "r-1", true);

    EXPECT_EQ(state.cards.size(), 2u);
    EXPECT_EQ(card(state, "r-1").refresh_state, CardRefreshState::Refreshing);
    EXPECT_TRUE(card(state, "r-1").is_refresh_disabled());
    EXPECT_EQ(card(state, "r-2").refresh_state, CardRefreshState::Idle);
    EXPECT_TRUE(card(state, "r-2").should_show_refresh_control());
    EXPECT_FALSE(card(state, "r-2").is_refresh_disabled());
}

TEST(DashboardStateTest, UpsertKeepsEverythingButTheControl) {
    DashboardState state = dashboard::new_dashboard();
    // Starting the refresh first means both upserts meet a card in Refreshing; an upsert that
    // built the card anew would put it back to Idle.
    dashboard::set_refreshing(state, "r-1", true);
    dashboard::upsert_card(state, "r-1", true);
    dashboard::upsert_card(state, "r-1", false);
    EXPECT_EQ(state.cards.size(), 1u);
    EXPECT_EQ(card(state, "r-1").refresh_state, CardRefreshState::Refreshing);
    // Compares with a filled optional, because false must stay apart from no control at all.
    EXPECT_EQ(card(state, "r-1").refresh_control, std::optional<bool>(false));
}

TEST(DashboardStateTest, StartingClearsTheErrorAndEndingKeepsIt) {
    DashboardState state = dashboard::new_dashboard();
    dashboard::upsert_card(state, "r-1", true);
    state.cards["r-1"].refresh_state = CardRefreshState::Error;
    state.cards["r-1"].last_error = "timeout";

    // Ending a refresh of a card in Error makes it Idle and keeps the text.
    dashboard::set_refreshing(state, "r-1", false);
    EXPECT_EQ(card(state, "r-1").refresh_state, CardRefreshState::Idle);
    EXPECT_EQ(card(state, "r-1").last_error, std::optional<std::string>("timeout"));

    // Starting one clears it, and ending it again does not bring it back.
    dashboard::set_refreshing(state, "r-1", true);
    EXPECT_FALSE(card(state, "r-1").last_error.has_value());
    dashboard::set_refreshing(state, "r-1", false);
    EXPECT_FALSE(card(state, "r-1").last_error.has_value());
    EXPECT_FALSE(card(state, "r-1").is_refresh_disabled());
}

TEST(DashboardStateTest, SetRefreshingCreatesACardWithoutAControl) {
    DashboardState state = dashboard::new_dashboard();
    // No upsert comes first: the call itself makes the card, so the control stays empty while the
    // refresh still disables it.
    dashboard::set_refreshing(state, "r-9", true);
    EXPECT_EQ(state.cards.size(), 1u);
    EXPECT_FALSE(card(state, "r-9").should_show_refresh_control());
    EXPECT_TRUE(card(state, "r-9").is_refresh_disabled());
}

TEST(DashboardStateTest, IdsCompareByteForByte) {
    DashboardState state = dashboard::new_dashboard();
    dashboard::upsert_card(state, "r-1", true);
    // The three ids differ from r-1 in letter case, by a trailing space and by being a mere
    // prefix.
    EXPECT_EQ(dashboard::find_card(state.cards, "R-1"), nullptr);
    EXPECT_EQ(dashboard::find_card(state.cards, "r-1 "), nullptr);
    EXPECT_EQ(dashboard::find_card(state.cards, "r-"), nullptr);
}

}  // namespace
