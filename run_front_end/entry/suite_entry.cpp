// The entry: what a suite's main calls. It reads the arguments and environment into one
// RunOptions, then lists or runs the selection and ends the process with the run's status.

#include "run_front_end/suite_entry.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
#include "stack_trace.h"
#include "terminal_colour.h"
#include "test_registry.h"
#include "thread_inheritance.h"

namespace run_front_end {
namespace {

constexpr int kFailureStatus = 101;

[[noreturn]] void fail_with(const std::string& text) {
    (void)console::write(platform::StandardStream::Error, "error: " + text + "\n");
    platform::exit_now(kFailureStatus);
}

// The process's environment, with some variables standing in for its own.
class OverlaidEnvironment final : public Environment {
  public:
    explicit OverlaidEnvironment(const std::vector<std::pair<std::string, std::string>>& overlay)
        : overlay_(overlay) {}
    std::optional<std::string> get(std::string_view name) const override {
        for (const auto& [overlaid, value] : overlay_) {
            if (overlaid == name)
                return value;
        }
        return process_.get(name);
    }

  private:
    const std::vector<std::pair<std::string, std::string>>& overlay_;
    ProcessEnvironment process_;
};

void run_front_end_main(const std::vector<std::string>& arguments,
                        std::span<const TestDescriptor> tests, const RunTuning& tuning,
                        const Environment& env) {
    // The backtrace variable is read by the first failure report that needs it.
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
    if (!result.success) {
        // Tests left running must not see the process's exit work, nor be waited for.
        if (result.tests_left_running)
            platform::exit_now(kFailureStatus);
        // Otherwise the end is a normal one: exit handlers and static destructors run, and so
        // does what coverage and sanitizer runtimes write there.
        std::exit(kFailureStatus);
    }
}

void start_process() {
    platform::initialise_process();
    record_main_thread();
    install_uncatchable_failure_handler();
    record_throw_sites_while_traces_may_show();
    install_output_capture();
    install_thread_inheritance();
    install_process_fault_handling();
}

void run_with_arguments(const std::vector<std::string>& arguments,
                        std::span<const TestDescriptor> tests, const RunTuning& tuning,
                        const std::vector<std::pair<std::string, std::string>>& overlay = {}) {
    const OverlaidEnvironment env(overlay);
    try {
        run_front_end_main(arguments, tests, tuning, env);
    } catch (const FailureStop&) {
        // The main thread stopped; its failure report is already written.
        platform::exit_now(kFailureStatus);
    }
}

// The registered tests in name order; an error of a marking, or a name given twice, ends the
// program.
std::vector<TestDescriptor> checked_registered_tests() {
    if (const std::optional<std::string> error = start_up_error())
        fail_with(*error);
    const std::vector<TestDescriptor> registered = in_name_order(registered_tests());
    if (const std::optional<std::string> error = duplicate_name_error(registered))
        fail_with(*error);
    return registered;
}

}  // namespace

void run_static_suite(int argc, char** argv, TestTable tests, const RunTuning& tuning) {
    start_process();
    // A test that is marked but left out of the table would never run.
    const std::vector<TestDescriptor> registered = checked_registered_tests();
    if (const std::optional<std::string> error = unlisted_test_error(registered, tests.tests()))
        fail_with(*error);
    run_with_arguments(platform::arguments(argc, argv), tests.tests(), tuning);
}

void run_registered_suite(int argc, char** argv, const RunTuning& tuning) {
    start_process();
    const std::vector<TestDescriptor> registered = checked_registered_tests();
    run_with_arguments(platform::arguments(argc, argv),
                       TestTable::built_at_run_time(registered).tests(), tuning);
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    return platform::arguments(argc, argv);
}

void run_registered_suite(const SuiteInvocation& invocation, const RunTuning& tuning) {
    start_process();
    const std::vector<TestDescriptor> registered = checked_registered_tests();
    run_with_arguments(invocation.arguments, TestTable::built_at_run_time(registered).tests(),
                       tuning, invocation.environment);
}

}  // namespace run_front_end
