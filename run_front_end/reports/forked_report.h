#pragma once

#include <functional>

#include "report_formatter.h"

namespace run_front_end {

// One run reported twice: to the report the options chose and to a second one (the JUnit
// document that a test engine asks for in a file of its own). Every event reaches both, the
// second even when the first failed to write; `after_second_end` runs after the second's
// closing report (to put its file in place). The first error is the run's.
class ForkedReport final : public ReportFormatter {
  public:
    ForkedReport(ReportFormatter& first, ReportFormatter& second,
                 std::function<IoStatus()> after_second_end)
        : first_(first), second_(second), after_second_end_(std::move(after_second_end)) {}

    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> seed) override;
    IoStatus test_started(const TestDescriptor& test) override;
    IoStatus test_running_long(const TestDescriptor& test) override;
    IoStatus test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                           const std::optional<Duration>& exec_time,
                           std::string_view captured_output, const RunTally& tally) override;
    EndResult end_run(const RunTally& tally) override;

  private:
    ReportFormatter& first_;
    ReportFormatter& second_;
    std::function<IoStatus()> after_second_end_;
};

}  // namespace run_front_end
