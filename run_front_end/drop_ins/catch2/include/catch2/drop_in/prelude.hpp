#pragma once

// What every header of the drop-in includes first: the run front end's public headers without
// their short macros, which would clash with the ones this drop-in defines (CHECK, SECTION,
// INFO, SKIP, ...). A file that uses both harnesses' short forms cannot have both: it writes
// the run front end's with their RFE_ prefix.
#ifndef RFE_NO_SHORT_MACROS
#define RFE_NO_SHORT_MACROS
#endif

#include "run_front_end/checks.h"
#include "run_front_end/context.h"
#include "run_front_end/exception_checks.h"
#include "run_front_end/failure_stop.h"
#include "run_front_end/render_debug.h"
#include "run_front_end/sections.h"
#include "run_front_end/skip.h"
#include "run_front_end/source_location.h"
#include "run_front_end/test_registration.h"

namespace Catch::Detail {
// Dependent false, for the errors of what the drop-in leaves out.
template <typename... T>
inline constexpr bool kLeftOut = false;
}  // namespace Catch::Detail

// The place of an assertion, a section or a generator: where its macro stands.
#define RFE_CATCH2_PLACE ::run_front_end::SourcePlace::current()
#define RFE_CATCH2_JOIN2(a, b) a##b
#define RFE_CATCH2_JOIN(a, b) RFE_CATCH2_JOIN2(a, b)
#define RFE_CATCH2_ID(prefix) RFE_CATCH2_JOIN(prefix, __COUNTER__)
// Text and values joined by <<, as INFO writes them.
#define RFE_CATCH2_TEXT(...) (::run_front_end::detail::InfoText() __VA_OPT__(<<) __VA_ARGS__).take()
