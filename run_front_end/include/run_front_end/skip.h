#pragma once

// Skipping a test while it runs, when it finds it cannot run here (a missing file, a feature
// the platform lacks):
//
//   SKIP();                                 "ignored"
//   SKIP("needs " << cores << " cores");    "ignored, needs 8 cores"
//
// The test ends at once and counts as ignored, with the reason in every report. A test that
// failed before it stays failed. It may stand in the test's body, its sections, or its
// fixture's set-up (the tear-down still runs). The reason is written as INFO's text is:
// text as it is, every other value as render_debug shows it. RFE_SKIP is the prefixed form.

#include <string>

#include "run_front_end/context.h"

namespace run_front_end {

// What a skip throws to end the test. Only the run front end catches it: it derives from no
// standard exception, so that a test's `catch (const std::exception&)` lets it pass.
struct SkipStop {
    std::string reason;
};

// Ends the calling test as ignored, with `reason` shown beside it when not empty.
[[noreturn]] void skip_test(std::string reason);

}  // namespace run_front_end

#define RFE_SKIP(...)           \
    ::run_front_end::skip_test( \
        (::run_front_end::detail::InfoText() __VA_OPT__(<<) __VA_ARGS__).take())

#ifndef RFE_NO_SHORT_MACROS
#define SKIP(...) RFE_SKIP(__VA_ARGS__)
#endif
