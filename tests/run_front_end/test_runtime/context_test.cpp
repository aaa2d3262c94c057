/*
 * Covers the extra lines that RFE_INFO and RFE_CAPTURE add to a failure message. Their texts last
 * as long as the enclosing scope, and a check that fails meanwhile appends those still active,
 * outermost first. The splitting of a capture's argument text into names is tested on its own.
 */
#define RFE_NO_SHORT_MACROS
#include "run_front_end/context.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "check_failures.h"
#include "run_front_end/checks.h"

namespace run_front_end {
namespace {

// The expressions of a CAPTURE are split where the preprocessor split its arguments.
TEST(ContextTest, CapturedNamesSplitAtTheCommasBetweenArguments) {
    using Names = std::vector<std::string_view>;
    const struct {
        std::string_view written;
        Names names;
    } cases[] = {
        {"x", {"x"}},
        {"x, rows.size()", {"x", "rows.size()"}},
        {"f(a, b), g()", {"f(a, b)", "g()"}},
        {"std::string(\"a, b\"), ','", {"std::string(\"a, b\")", "','"}},
        {"\"quote \\\" and, comma\", y", {"\"quote \\\" and, comma\"", "y"}},
        {"1'000, 2'000", {"1'000", "2'000"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::captured_names(c.written), c.names) << c.written;
}

TEST(ContextTest, AFailureShowsTheContextInScopeInnermostLast) {
    const int rows = 3;
    const char* const no_text = nullptr;
    // Declared outside the blocks so that the message taken in the inner scope can be compared
    // after both have closed.
    std::optional<std::string> inner;
    {
        RFE_INFO("loading " << std::string("prices") << ", row " << rows << ", " << no_text);
        {
            // One capture of two expressions yields two info lines, `rows = 3` and `rows + 1 = 4`.
            RFE_CAPTURE(rows, rows + 1);
            inner = failure_of([] { RFE_CHECK(1 + 1 == 3, "arithmetic"); });
        }
        // The inner block has closed, so its captures must be gone while the outer info stays.
        EXPECT_EQ(failure_of([] { RFE_CHECK(false); }),
                  "assertion failed: false\n  info: loading prices, row 3, nullptr");
    }
    EXPECT_EQ(inner,
              "assertion failed: 1 + 1 == 3: arithmetic\n"
              "  info: loading prices, row 3, nullptr\n"
              "  info: rows = 3\n"
              "  info: rows + 1 = 4");
    // Out of scope, nothing is added.
    EXPECT_EQ(failure_of([] { RFE_CHECK_EQ(1, 2); }),
              "assertion `left == right` failed\n  left: 1\n right: 2");
    EXPECT_TRUE(context_texts().empty());
}

}  // namespace
}  // namespace run_front_end
