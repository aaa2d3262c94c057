#pragma once

// Context and explicit outcomes: INFO and CAPTURE last to the end of their block, an
// UNSCOPED_INFO to the next assertion; WARN writes a line to the test's output; FAIL stops the
// test, FAIL_CHECK reports and goes on; SUCCEED passes; SKIP ends the test as ignored.

#include <string>

#include "catch2/drop_in/prelude.hpp"

namespace Catch::Detail {
// Keeps `text` as context until the next assertion of the calling thread.
void unscoped_info(std::string text);
// Writes "{file}:{line}: warning: {text}" to the test's output.
void warn(const std::string& text, ::run_front_end::SourcePlace where);
// The text of FAIL(): its message, or a word when it has none.
std::string explicit_failure(std::string text);
}  // namespace Catch::Detail

#define INFO(...) RFE_INFO(__VA_ARGS__)
#define CAPTURE(...) RFE_CAPTURE(__VA_ARGS__)
#define UNSCOPED_INFO(...) ::Catch::Detail::unscoped_info(RFE_CATCH2_TEXT(__VA_ARGS__))
#define WARN(...) ::Catch::Detail::warn(RFE_CATCH2_TEXT(__VA_ARGS__), RFE_CATCH2_PLACE)
#define FAIL(...)                   \
    ::run_front_end::raise_failure( \
        ::Catch::Detail::explicit_failure(RFE_CATCH2_TEXT(__VA_ARGS__)), RFE_CATCH2_PLACE)
#define FAIL_CHECK(...)                        \
    ::run_front_end::report_failure_and_go_on( \
        ::Catch::Detail::explicit_failure(RFE_CATCH2_TEXT(__VA_ARGS__)), RFE_CATCH2_PLACE)
#define SUCCEED(...) ::Catch::Detail::assertion_done()
#define SKIP(...) RFE_SKIP(__VA_ARGS__)
