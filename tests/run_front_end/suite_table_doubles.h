#pragma once

// A table like the product suite's, for the tests of selection and listing: its three names,
// and descriptors of plain tests and benchmarks at the suite's source place.

#include <optional>
#include <string_view>
#include <vector>

#include "run_front_end/bencher.h"
#include "run_front_end/test_descriptor.h"

namespace run_front_end::suite_table_doubles {

inline constexpr std::string_view kRetry =
    "dashboard_refresh_tests_handles_per_card_failure_and_retry";
inline constexpr std::string_view kDispatch =
    "dashboard_refresh_tests_refresh_all_and_f5_use_same_dispatch_command";
inline constexpr std::string_view kScoped =
    "dashboard_refresh_ui_scoped_refresh_keeps_other_cards_interactive";
inline constexpr std::string_view kSourcePath = "crates\\app\\tests\\dashboard_refresh_tests.cpp";

inline RunnerOutcome pass() {
    return std::nullopt;
}
inline void measure(Bencher&) {}

inline TestDescriptor plain_test(std::string_view name) {
    TestDescriptor descriptor;
    descriptor.name = name;
    descriptor.test_kind = TestKind::Integration;
    descriptor.source_path = kSourcePath;
    descriptor.start_line = 46;
    descriptor.start_col = 4;
    descriptor.end_line = 46;
    descriptor.end_col = 62;
    descriptor.runner.test = &pass;
    return descriptor;
}

inline TestDescriptor benchmark(std::string_view name) {
    TestDescriptor descriptor = plain_test(name);
    descriptor.runner = TestRunner{nullptr, &measure};
    return descriptor;
}

// The suite's three tests, in table order.
inline const std::vector<TestDescriptor> kSuiteTable = {plain_test(kRetry), plain_test(kDispatch),
                                                        plain_test(kScoped)};

}  // namespace run_front_end::suite_table_doubles
