/*
 * Runs dispatch_refresh against a scripted service and checks both sides: which calls reached the
 * service and what the outcome says. An empty scope must lead to refresh_all and a scope with an
 * id to refresh_recipient, while an empty answer means success and a text means failure. The
 * parameterised test covers single requests, and the last test repeats one on the same service.
 */
#include "app/refresh_dispatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using dashboard::RefreshScope;
using dashboard::ServiceAnswer;

// A service that records its calls and answers what it is told to.
struct ScriptedService {
    // Mutable because the refresh methods are const and still have to record their calls.
    mutable std::vector<std::string> calls;
    ServiceAnswer all_answer;
    ServiceAnswer recipient_answer;

    ServiceAnswer refresh_all() const {
        calls.push_back("all");
        return all_answer;
    }
    ServiceAnswer refresh_recipient(std::string_view id) const {
        calls.push_back("recipient:" + std::string(id));
        return recipient_answer;
    }
};

struct DispatchCase {
    const char* name;
    RefreshScope scope;
    ServiceAnswer answer;
    std::string expected_call;
};

class DispatchTest : public testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTest, MakesExactlyOneCallAndCarriesTheAnswer) {
    const DispatchCase& c = GetParam();
    // Both methods get the same answer, so the outcome cannot show which one ran; the recorded
    // call does.
    ScriptedService service{{}, c.answer, c.answer};
    const dashboard::RefreshOutcome outcome = dashboard::dispatch_refresh(service, c.scope);
    EXPECT_EQ(service.calls, std::vector<std::string>{c.expected_call});
    EXPECT_EQ(outcome.scope, c.scope);
    // An empty error text still counts as failure, since presence decides and not content.
    EXPECT_EQ(outcome.succeeded, !c.answer.has_value());
    EXPECT_EQ(outcome.error, c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    ScopeAndAnswer, DispatchTest,
    testing::Values(DispatchCase{"all_ok", std::nullopt, std::nullopt, "all"},
                    DispatchCase{"all_failing", std::nullopt, "global refresh failed", "all"},
                    DispatchCase{"recipient_ok", "r-1", std::nullopt, "recipient:r-1"},
                    DispatchCase{"recipient_failing", "r-1", "recipient refresh failed",
                                 "recipient:r-1"},
                    // An empty id is a refresh of that (empty) recipient, not of everything.
                    DispatchCase{"empty_id", "", std::nullopt, "recipient:"},
                    // The error text passes through word for word, even when empty.
                    DispatchCase{"empty_error", "r-2", "", "recipient:r-2"}),
    [](const testing::TestParamInfo<DispatchCase>& param) {
        // GoogleTest builds the test name from this, so names must be unique and hold just
        // letters, digits and underscores.
        return std::string(param.param.name);
    });

TEST(DispatchTest, RetryIsAFreshIndependentRequest) {
    ScriptedService service{{}, std::nullopt, "recipient refresh failed"};
    const auto first = dashboard::dispatch_refresh(service, "r-1");
    // Turns the scripted answer into success, so a second result reused from the first request
    // would show up as a failure.
    service.recipient_answer.reset();
    const auto second = dashboard::dispatch_refresh(service, "r-1");
    EXPECT_FALSE(first.succeeded);
    EXPECT_TRUE(second.succeeded);
    EXPECT_FALSE(second.error.has_value());
    EXPECT_EQ(service.calls, (std::vector<std::string>{"recipient:r-1", "recipient:r-1"}));
}

}  // namespace
