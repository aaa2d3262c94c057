// The approximate checks: when they hold, and the message of one that does not.
#define RFE_NO_SHORT_MACROS
#include "run_front_end/approximate_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "check_failures.h"

namespace run_front_end {
namespace {

// The infinity rows need this as a value and as a tolerance, because the printed formula alone
// does not decide them: inf - inf is NaN, which fails every `<=`, yet equal infinities must hold;
// inf <= inf is true, yet an infinity against 1.0 must fail.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// NEAR takes its third argument as an absolute bound, APPROX as a factor on the larger magnitude.
// For 100.0 and 101.0 a factor of 0.001 allows 0.101, less than the difference of 1.0, so the
// check fails; 0.01 allows 1.01 and it holds. Values such as 1.5, 1.0 and 0.5 are exact in binary,
// so rounding cannot blur the row that sits right on the bound.
TEST(ApproximateChecks, HoldWithinTheirBoundAndOtherwiseShowBoundValuesAndDifference) {
    const struct {
        const char* what;
        // Wrapped in a closure so that the check runs inside failure_of and not while the table is
        // being built.
        std::function<void()> check;
        std::optional<std::string> message;  // nothing: the check holds
    } cases[] = {
        {"NEAR within the tolerance", [] { RFE_CHECK_NEAR(0.1 + 0.2, 0.3, 1e-9); }, std::nullopt},
        {"NEAR at exactly the tolerance", [] { RFE_CHECK_NEAR(1.5, 1.0, 0.5); }, std::nullopt},
        {"NEAR beyond it", [] { RFE_CHECK_NEAR(0.5, 0.25, 0.125); },
         "assertion `|left - right| <= 0.125` failed\n  left: 0.5\n right: 0.25\n  diff: 0.25"},
        {"NEAR of integers: the values as written, the difference as a double",
         [] { RFE_CHECK_NEAR(3, 5, 1); },
         "assertion `|left - right| <= 1` failed\n  left: 3\n right: 5\n  diff: 2.0"},
        {"APPROX with the default tolerance of doubles", [] { RFE_CHECK_APPROX(0.1 + 0.2, 0.3); },
         std::nullopt},
        {"APPROX with the default beyond it", [] { RFE_CHECK_APPROX(1.0, 1.000001); },
         "assertion `|left - right| <= 2.220446049250313e-14 * max(|left|, |right|)` failed\n"
         "  left: 1.0\n right: 1.000001\n  diff: 9.999999999177334e-7"},
        {"APPROX with a float: the default of floats", [] { RFE_CHECK_APPROX(1.0f, 1.001); },
         "assertion `|left - right| <= 1.1920928955078125e-5 * max(|left|, |right|)` failed\n"
         "  left: 1.0\n right: 1.001\n  diff: 0.0009999999999998899"},
        {"APPROX with a relative tolerance given", [] { RFE_CHECK_APPROX(100.0, 101.0, 0.001); },
         "assertion `|left - right| <= 0.001 * max(|left|, |right|)` failed\n"
         "  left: 100.0\n right: 101.0\n  diff: 1.0"},
        {"APPROX within a relative tolerance given", [] { RFE_CHECK_APPROX(100.0, 101.0, 0.01); },
         std::nullopt},
        {"equal infinities hold", [] { RFE_CHECK_NEAR(kInfinity, kInfinity, 0.0); }, std::nullopt},
        {"an infinity is near nothing else, whatever the bound",
         [] { RFE_CHECK_NEAR(kInfinity, 1.0, kInfinity); },
         "assertion `|left - right| <= inf` failed\n  left: inf\n right: 1.0\n  diff: inf"},
        {"a NaN never holds, not even against itself",
         [] { RFE_CHECK_APPROX(std::nan(""), std::nan(""), 1.0); },
         "assertion `|left - right| <= 1.0 * max(|left|, |right|)` failed\n  left: NaN\n"
         " right: NaN\n  diff: NaN"},
    };
    // Both sides are optional texts, so one comparison covers a check that should hold and one
    // that should fail with an exact message.
    for (const auto& c : cases)
        EXPECT_EQ(failure_of(c.check), c.message) << c.what;
}

}  // namespace
}  // namespace run_front_end
