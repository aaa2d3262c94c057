// The entry: what a suite's main calls. It reads the arguments and environment into one
// RunOptions, then lists or runs the selection and ends the process with the run's status.

#include "run_front_end/suite_entry.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console_streams.h"
#include "environment.h"
#include "environment_names.h"
#include "failure_reports.h"
#include "listing.h"
#include "options.h"
#include "output_capture.h"
#include "output_sink.h"
#include "platform.h"
#include "process_faults.h"
#include "run_control.h"
#include "run_front_end/test_output.h"
#include "selection.h"
#include "terminal_colour.h"
#include "thread_inheritance.h"

namespace run_front_end {
namespace {

constexpr int kFailureStatus = 101;

[[noreturn]] void fail_with(const std::string& text) {
    (void)console::write(platform::StandardStream::Error, "error: " + text + "\n");
    platform::exit_now(kFailureStatus);
}

void run_front_end_main(const std::vector<std::string>& arguments,
                        std::span<const TestDescriptor> tests, const RunTuning& tuning) {
    // The backtrace variable is read by the first failure report that needs it.
    const ProcessEnvironment env;
    StandardOutputSink standard_output;
    ParseOutcome parsed = parse_options(arguments, env, standard_output);
    if (const auto* error = std::get_if<ParseError>(&parsed))
        fail_with(error->text);
    if (std::holds_alternative<HelpShown>(parsed))
        return;
    const RunOptions& options = std::get<RunOptions>(parsed);

    if (options.list) {
        IoStatus status = list_tests(options, select_tests(options, tests), standard_output);
        if (!status.ok())
            fail_with("io error when listing tests: " + status.error().description);
        return;
    }

    const std::unique_ptr<ColourTerminal> terminal = make_colour_terminal(standard_output, env);
    const RunResult result =
        run_suite(options, tests, env, *terminal, colour_enabled(options), tuning);
    if (!result.status.ok())
        fail_with("io error when running tests: " + result.status.error().description);
    if (!result.success)
        platform::exit_now(kFailureStatus);
}

}  // namespace

void run_static_suite(int argc, char** argv, TestTable tests, const RunTuning& tuning) {
    platform::initialise_process();
    record_main_thread();
    install_uncatchable_failure_handler();
    install_output_capture();
    install_thread_inheritance();
    install_process_fault_handling();
    const std::vector<std::string> arguments = platform::arguments(argc, argv);
    try {
        run_front_end_main(arguments, tests.tests(), tuning);
    } catch (const FailureStop&) {
        // The main thread stopped; its failure report is already written.
        platform::exit_now(kFailureStatus);
    }
}

}  // namespace run_front_end
