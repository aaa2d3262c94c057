#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report_formatter.h"
#include "terminal_colour.h"

namespace run_front_end {

// What both console formats are told when they are created.
struct ConsoleReportSettings {
    bool colour_on = false;
    bool parallel = false;       // more than one test runs at a time
    std::size_t name_width = 0;  // longest benchmark name, for benchmarks run as such
    std::optional<TimeLimits> time_limits;
    bool run_benchmarks = false;  // benchmarks run as such (--bench)

    // Whether `test` runs as a benchmark, with its name filled to the name width.
    bool runs_as_benchmark(const TestDescriptor& test) const {
        return run_benchmarks && test.runner.is_benchmark();
    }
};

// One line per test.
class PrettyFormatter final : public ReportFormatter {
  public:
    PrettyFormatter(ColourTerminal& out, ConsoleReportSettings settings)
        : out_(out), settings_(std::move(settings)) {}

    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> seed) override;
    IoStatus test_started(const TestDescriptor& test) override;
    IoStatus test_running_long(const TestDescriptor& test) override;
    IoStatus test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                           const std::optional<Duration>& exec_time,
                           std::string_view captured_output, const RunTally& tally) override;
    EndResult end_run(const RunTally& tally) override;

  private:
    ColourTerminal& out_;
    ConsoleReportSettings settings_;
};

// One character per passing or ignored test, a line per failing one.
class TerseFormatter final : public ReportFormatter {
  public:
    TerseFormatter(ColourTerminal& out, ConsoleReportSettings settings)
        : out_(out), settings_(std::move(settings)) {}

    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> seed) override;
    IoStatus test_started(const TestDescriptor& test) override;
    IoStatus test_running_long(const TestDescriptor& test) override;
    IoStatus test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                           const std::optional<Duration>& exec_time,
                           std::string_view captured_output, const RunTally& tally) override;
    EndResult end_run(const RunTally& tally) override;

  private:
    IoStatus write_progress();

    ColourTerminal& out_;
    ConsoleReportSettings settings_;
    std::size_t test_count_ = 0;
    std::size_t column_ = 0;
    std::size_t total_ = 0;
};

// Pieces shared by both formats (and by tests of them).
std::string test_name_piece(const TestDescriptor& test, std::size_t name_width,
                            bool run_as_benchmark);
std::string run_start_line(std::size_t test_count, std::optional<std::uint64_t> seed);
std::string long_running_line(const TestDescriptor& test);

}  // namespace run_front_end
