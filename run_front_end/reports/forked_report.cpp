/*
 * Sends each report event to two formatters, the first before the second, and merges their
 * statuses into one. An error in one does not keep the event from the other.
 */
#include "forked_report.h"

namespace run_front_end {
namespace {

IoStatus first_error(IoStatus first, IoStatus second) {
    return first.ok() ? second : first;
}

}  // namespace

// The first call is a statement of its own because C++ leaves the evaluation order of arguments
// open. The second runs whatever the first returned.
IoStatus ForkedReport::begin_run(std::size_t test_count, std::optional<std::uint64_t> seed) {
    IoStatus first = first_.begin_run(test_count, seed);
    return first_error(std::move(first), second_.begin_run(test_count, seed));
}

IoStatus ForkedReport::test_started(const TestDescriptor& test) {
    IoStatus first = first_.test_started(test);
    return first_error(std::move(first), second_.test_started(test));
}

IoStatus ForkedReport::test_running_long(const TestDescriptor& test) {
    IoStatus first = first_.test_running_long(test);
    return first_error(std::move(first), second_.test_running_long(test));
}

IoStatus ForkedReport::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                     const std::optional<Duration>& exec_time,
                                     std::string_view captured_output, const RunTally& tally) {
    IoStatus first = first_.test_finished(test, outcome, exec_time, captured_output, tally);
    return first_error(std::move(first),
                       second_.test_finished(test, outcome, exec_time, captured_output, tally));
}

ReportFormatter::EndResult ForkedReport::end_run(const RunTally& tally) {
    EndResult first = first_.end_run(tally);
    EndResult second = second_.end_run(tally);
    // The callback runs only if the second report ended without error, whatever became of the
    // first. Its status then stands for the second's, while the verdict is the first formatter's
    // alone.
    IoStatus placed = second.status.ok() ? after_second_end_() : second.status;
    return EndResult{first_error(std::move(first.status), std::move(placed)), first.success};
}

}  // namespace run_front_end
