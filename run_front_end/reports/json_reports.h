#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "output_sink.h"
#include "report_formatter.h"

namespace run_front_end {

// The JSON lines report: one JSON object per line, each line built whole and written with
// one write as the run goes, so output of tests run without capture can come between lines
// but never inside one. Every string member is valid UTF-8.
class JsonReportWriter final : public ReportFormatter {
  public:
    explicit JsonReportWriter(OutputSink& out) : out_(out) {}

    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> seed) override;
    IoStatus test_started(const TestDescriptor& test) override;
    IoStatus test_running_long(const TestDescriptor& test) override;
    IoStatus test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                           const std::optional<Duration>& exec_time,
                           std::string_view captured_output, const RunTally& tally) override;
    EndResult end_run(const RunTally& tally) override;

  private:
    IoStatus write_line(std::string_view line);

    OutputSink& out_;
};

}  // namespace run_front_end
