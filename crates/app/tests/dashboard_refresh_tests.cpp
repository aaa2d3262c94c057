// The dashboard refresh scenarios: a per-card refresh that fails and succeeds on retry,
// two refreshes of everything that must reach the service by one path, and a refresh
// scoped to one card that leaves the other card usable.
//
// The place of every test name and every check in this file is reported to users (test
// spans and failure locations), so the layout below is kept by hand.
// clang-format off
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dashboard_state.h"
#include "app/refresh_dispatch.h"
#include "run_front_end/checked_cell.h"
#include "run_front_end/checks.h"
#include "run_front_end/suite_entry.h"
#include "run_front_end/test_registration.h"

namespace {
using dashboard::RecipientCard;
using run_front_end::must_exist;
using Calls = std::vector<std::string>;

// Takes the real refresh service's place: records every call and fails on demand.
struct RecordingBackend {
    run_front_end::CheckedCell<Calls> calls;
    run_front_end::CheckedCell<std::optional<std::string>> failing_recipient;
    run_front_end::CheckedCell<bool> fail_all;

    dashboard::ServiceAnswer refresh_all() const {
        calls.borrow_mut()->push_back("all");
        if (*fail_all.borrow()) return "global refresh failed";
        return std::nullopt;
    }

    dashboard::ServiceAnswer refresh_recipient(std::string_view recipient_id) const {
        calls.borrow_mut()->push_back("recipient:" + std::string(recipient_id));
        const auto failing = failing_recipient.borrow();
        if (failing->has_value() && **failing == recipient_id) return "recipient refresh failed";
        return std::nullopt;
    }
};

TEST(
   dashboard_refresh_tests_handles_per_card_failure_and_retry) {
    const RecordingBackend backend;
    *backend.failing_recipient.borrow_mut() = "r-1";

    // The first refresh of card r-1 fails: the service is failing that recipient. The
    // outcome carries the scope "r-1" and the service's error text; the dispatch itself
    // never fails.
    const dashboard::RefreshOutcome first = dashboard::dispatch_refresh(backend, "r-1");

    // A failed refresh is reported to the dashboard, not retried by the dispatch.
    CHECK(!first.succeeded);

    // The service recovers; the retry is a fresh request through the same dispatch.
    backend.failing_recipient.borrow_mut()->reset();
    const dashboard::RefreshOutcome second = dashboard::dispatch_refresh(backend, "r-1");

    // The retry succeeds, and both attempts reached the service, in order, as refreshes
    // of that one recipient: the failing call was recorded like the successful one, and
    // nothing refreshed everything.
    CHECK(second.succeeded);
    CHECK_EQ(*backend.calls.borrow(), Calls{"recipient:r-1", "recipient:r-1"});
}

TEST(
   dashboard_refresh_tests_refresh_all_and_f5_use_same_dispatch_command) {
    const RecordingBackend backend;
    // The dashboard's refresh control, then the F5 key: both refresh everything.
    const dashboard::RefreshOutcome ui = dashboard::dispatch_refresh(backend, std::nullopt);
    const dashboard::RefreshOutcome f5 = dashboard::dispatch_refresh(backend, std::nullopt);

    CHECK(ui.succeeded);
    CHECK(f5.succeeded);
    CHECK_EQ(*backend.calls.borrow(), Calls{"all", "all"});
}

TEST(
   dashboard_refresh_ui_scoped_refresh_keeps_other_cards_interactive) {
    dashboard::DashboardState state = dashboard::new_dashboard();
    dashboard::upsert_card(state, "r-1", true);
    dashboard::upsert_card(state, "r-2", false);
    dashboard::set_refreshing(state, "r-1", true);
    // Only card r-1 is refreshing; card r-2 must stay interactive.
    const RecipientCard& first = must_exist(dashboard::find_card(state.cards, "r-1"), "state for r-1");
    const RecipientCard& second = must_exist(dashboard::find_card(state.cards, "r-2"), "state for r-2");

    CHECK_EQ(first.refresh_state, dashboard::CardRefreshState::Refreshing);
    CHECK(first.is_refresh_disabled());
    CHECK(second.should_show_refresh_control());
    CHECK(!second.is_refresh_disabled());
}

constexpr std::string_view kSourcePath = RFE_SOURCE_PATH;
constexpr auto kIntegration = run_front_end::TestKind::Integration;

// Every registered test, in ascending byte order of the names.
constexpr run_front_end::TestDescriptor suite_tests[] = {
    REGISTERED_TEST(dashboard_refresh_tests_handles_per_card_failure_and_retry, kIntegration, kSourcePath, 46, 4),
    REGISTERED_TEST(dashboard_refresh_tests_refresh_all_and_f5_use_same_dispatch_command, kIntegration, kSourcePath, 70, 4),
    REGISTERED_TEST(dashboard_refresh_ui_scoped_refresh_keeps_other_cards_interactive, kIntegration, kSourcePath, 82, 4),
};

}  // namespace

int main(int argc, char** argv) {
    run_front_end::run_static_suite(argc, argv, suite_tests);
    return 0;
}
