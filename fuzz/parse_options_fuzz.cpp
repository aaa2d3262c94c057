// libFuzzer target for parse_options: every argument vector together with any environment
// must give a RunOptions record, the help or an error text (or, for a malformed shuffle-seed
// or time-threshold variable, a stop of the calling thread), never a crash or a hang, and
// nothing may reach the output before an error.
//
// Input layout (tools/make_fuzz_corpus.py writes the same layout):
//   byte 0    which variables are set, one bit each (kVariables, bit 0 first); bit 7 set
//             means the first argument element is the invocation name itself, otherwise
//             "dashboard_refresh_tests" is put in front of the elements
//   the rest  argument elements, each ended by a NUL byte (bytes after the last NUL form
//             one more element); the values of the set variables other than the
//             bootstrap variable are taken from the end of this list, one element per
//             variable in bit order, the first from the very end

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "environment.h"
#include "environment_names.h"
#include "failure_reports.h"
#include "options.h"
#include "output_sink.h"

namespace {

using namespace run_front_end;

constexpr const char* kVariables[] = {
    env_names::kBootstrap,   env_names::kCapture,  env_names::kShuffle,
    env_names::kShuffleSeed, env_names::kTimeUnit, env_names::kTimeIntegration,
    env_names::kTimeDoctest,
};
constexpr unsigned kOwnInvocationName = 0x80;
constexpr std::string_view kLogfileWarning = "warning: `--logfile` is deprecated";

std::vector<std::string> split_elements(std::string_view rest) {
    std::vector<std::string> elements;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        elements.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return elements;
}

// Stops the fuzzer with a finding when a promise of parse_options is broken.
void require(bool holds) {
    if (!holds)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    record_main_thread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const unsigned selection = data[0];
    std::vector<std::string> elements =
        split_elements(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    FixedEnvironment env;
    for (std::size_t bit = 0; bit < std::size(kVariables); ++bit) {
        if ((selection & (1u << bit)) == 0)
            continue;
        std::string value = bit == 0 ? "1" : "";
        if (bit != 0 && !elements.empty()) {
            value = std::move(elements.back());
            elements.pop_back();
        }
        env.set(kVariables[bit], std::move(value));
    }

    std::vector<std::string> arguments;
    if ((selection & kOwnInvocationName) == 0)
        arguments.emplace_back("dashboard_refresh_tests");
    arguments.insert(arguments.end(), elements.begin(), elements.end());

    MemorySink out;
    try {
        const ParseOutcome outcome = parse_options(arguments, env, out);
        if (const auto* error = std::get_if<ParseError>(&outcome)) {
            require(!error->text.empty());
            require(out.text().empty());
        } else if (const auto* help = std::get_if<HelpShown>(&outcome)) {
            require(help->write_status.ok());
            require(out.text().starts_with("Usage: "));
        } else {
            const RunOptions& options = std::get<RunOptions>(outcome);
            require(out.text() == (options.logfile ? kLogfileWarning : std::string_view()));
            require(!options.test_threads || *options.test_threads >= 1);
            require(options.run_tests || options.run_benchmarks);
        }
    } catch (const FailureStop&) {
        // A malformed shuffle-seed or time-threshold variable stops the parse; its report
        // went to standard error and nothing may have reached the output.
        require(out.text().empty());
    }
    return 0;
}
