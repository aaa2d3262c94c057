#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output_sink.h"
#include "report_formatter.h"

namespace run_front_end {

// The class word of a unit test whose name has no "::" path.
inline constexpr std::string_view kTopLevelUnitClass = "unit";

// The (class name, test name) pair under which a test appears in the document. A doc test's
// name must hold " - " exactly once; any other is an internal fault that stops the calling
// thread with a failure report.
std::pair<std::string, std::string> junit_names(const TestDescriptor& test);

// The JUnit XML report: the header when the run begins, then, when it ends, the whole
// document on the same line, with a single line end after it.
class JunitReportWriter final : public ReportFormatter {
  public:
    explicit JunitReportWriter(OutputSink& out) : out_(out) {}

    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> seed) override;
    IoStatus test_started(const TestDescriptor& test) override;
    IoStatus test_running_long(const TestDescriptor& test) override;
    IoStatus test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                           const std::optional<Duration>& exec_time,
                           std::string_view captured_output, const RunTally& tally) override;
    EndResult end_run(const RunTally& tally) override;

  private:
    struct Result {
        TestDescriptor test;
        TestOutcome outcome;
        Duration duration{};
        std::string captured_output;
    };

    OutputSink& out_;
    std::vector<Result> results_;
};

}  // namespace run_front_end
