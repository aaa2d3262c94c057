/*
 * Keeps the suite's set-up and tear-down functions in one mutex-guarded list and runs those of one
 * kind on request. Registration appends to the list; a run copies the matching steps out, reverses
 * them for tear-down, calls them one after another and turns a failure into an error text. The
 * caller gets the first such text, or nothing when the steps returned normally.
 */
#include "suite_steps.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "exception_names.h"
#include "run_front_end/failure_stop.h"
#include "run_front_end/skip.h"

namespace run_front_end {
namespace {

struct RegisteredStep {
    detail::SuiteStep step;
    void (*function)();
    SourceLocation place;
};

// Made on first use: steps register from the static initialisers of any file.
struct StepRegistry {
    std::mutex lock;
    std::vector<RegisteredStep> steps;
};

StepRegistry& step_registry() {
    static StepRegistry* const instance = new StepRegistry();  // never destroyed
    return *instance;
}

// Returns copies so that the lock is free again before a step runs: a step that registered another
// one under the held, non-recursive mutex would deadlock.
std::vector<RegisteredStep> steps_of(detail::SuiteStep step) {
    StepRegistry& registry = step_registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::vector<RegisteredStep> chosen;
    for (const RegisteredStep& registered : registry.steps) {
        if (registered.step == step)
            chosen.push_back(registered);
    }
    return chosen;
}

// Runs one step: nothing when it returned, else why it did not.
std::optional<std::string> run_step(const RegisteredStep& registered) {
    const std::string what =
        registered.step == detail::SuiteStep::SetUp ? "suite set-up" : "suite tear-down";
    const std::string failed = what + " failed at " + registered.place.to_text();
    try {
        registered.function();
        return std::nullopt;
    } catch (const FailureStop&) {
        return failed;  // the check wrote its report
    } catch (const SkipStop&) {
        return failed + ": SKIP stands in a test only";
    } catch (...) {
        // Passed on as it is: it leaves run_suite_steps too, and no error text is made for it.
        if (current_exception_is_foreign())
            throw;
        if (const std::optional<std::string> text = current_exception_text())
            return failed + ": " + *text;
        return failed + ": an exception of type " + current_exception_type_name();
    }
}

}  // namespace

namespace detail {

bool register_suite_step(SuiteStep step, void (*function)(), SourcePlace where) {
    StepRegistry& registry = step_registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.steps.push_back(RegisteredStep{step, function, SourceLocation::from(where)});
    registry.steps.back().place.column = 0;  // the step's line names it well enough
    return true;
}

}  // namespace detail

std::optional<std::string> run_suite_steps(detail::SuiteStep step) {
    std::vector<RegisteredStep> steps = steps_of(step);
    if (step == detail::SuiteStep::TearDown)
        std::reverse(steps.begin(), steps.end());
    // Holds the earliest failure in running order, not in registration order: with tear-downs A,
    // B, C registered and both A and C failing, the loop runs C, B, A and C's text is returned.
    std::optional<std::string> first_failure;
    for (const RegisteredStep& registered : steps) {
        std::optional<std::string> failure = run_step(registered);
        if (failure && !first_failure)
            first_failure = std::move(failure);
        if (first_failure && step == detail::SuiteStep::SetUp)
            break;
    }
    return first_failure;
}

}  // namespace run_front_end
