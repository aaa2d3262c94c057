#pragma once

// Reports: the formatters of a run's events (pretty, terse, JSON lines, JUnit) and of the
// listing. They only format, into the sink or terminal they are given.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "io_status.h"
#include "run_records.h"

namespace run_front_end {

// A report format. The run thread calls these five operations, and nothing else; the first
// error ends the run.
class ReportFormatter {
  public:
    virtual ~ReportFormatter() = default;
    virtual IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> seed) = 0;
    virtual IoStatus test_started(const TestDescriptor& test) = 0;
    virtual IoStatus test_running_long(const TestDescriptor& test) = 0;
    virtual IoStatus test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                   const std::optional<Duration>& exec_time,
                                   std::string_view captured_output, const RunTally& tally) = 0;
    // Writes the closing report; the result tells whether no test failed.
    struct EndResult {
        IoStatus status;
        bool success = false;
    };
    virtual EndResult end_run(const RunTally& tally) = 0;
};

}  // namespace run_front_end
