// InitGoogleTest and RUN_ALL_TESTS: GoogleTest's flags and environment variables become the
// run front end's arguments and variables, then the run front end runs every registered test.

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "googletest_flags.h"
#include "gtest/gtest.h"
#include "registered_tests.h"
#include "run_front_end/suite_entry.h"

namespace testing {
namespace {

// Carries the command line from InitGoogleTest to RUN_ALL_TESTS through one mutex-guarded object.
// The first call stores the arguments and removes the translated flags from the caller's argv; the
// second adds flags from the environment, translates them, turns a filter into a list of test
// names and starts the run. If InitGoogleTest was not called, the run starts from a lone program
// name.
struct Invocation {
    std::mutex lock;
    std::optional<std::vector<std::string>> arguments;
};

Invocation& invocation() {
    static Invocation instance;
    return instance;
}

// A variable set to the empty string counts as set and gives an empty string, not nullopt.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// GoogleTest's variables, where the run front end's own are not set.
void add_variables(std::vector<std::pair<std::string, std::string>>& environment,
                   const std::optional<std::string>& xml_file) {
    if (xml_file)
        environment.emplace_back("XML_OUTPUT_FILE", *xml_file);
    // Both have to be unset, so that a shard count from one family of variables is never combined
    // with an index from the other.
    if (!variable("TEST_TOTAL_SHARDS") && !variable("TEST_SHARD_INDEX")) {
        if (std::optional<std::string> total = variable("GTEST_TOTAL_SHARDS"))
            environment.emplace_back("TEST_TOTAL_SHARDS", *total);
        if (std::optional<std::string> index = variable("GTEST_SHARD_INDEX"))
            environment.emplace_back("TEST_SHARD_INDEX", *index);
    }
    if (!variable("TEST_SHARD_STATUS_FILE")) {
        if (std::optional<std::string> file = variable("GTEST_SHARD_STATUS_FILE"))
            environment.emplace_back("TEST_SHARD_STATUS_FILE", *file);
    }
}

}  // namespace

void InitGoogleTest(int* argc, char** argv) {
    {
        Invocation& state = invocation();
        const std::lock_guard<std::mutex> guard(state.lock);
        // Stored before argv is shortened below, because RUN_ALL_TESTS still needs the flags
        // removed there.
        state.arguments = ::run_front_end::program_arguments(*argc, argv);
    }
    // The flags taken leave argv, as GoogleTest's do.
    int kept = *argc > 0 ? 1 : 0;
    // Compacts in place: `kept` never passes `i`, so no argument is overwritten before it is read.
    // With three entries and the middle one taken, the third moves to index 1 and argc becomes 2.
    for (int i = 1; i < *argc; ++i) {
        if (!::run_front_end::googletest::is_translated_flag(argv[i]))
            argv[kept++] = argv[i];
    }
    if (kept < *argc)
        argv[kept] = nullptr;
    *argc = kept;
}

}  // namespace testing

int RUN_ALL_TESTS() {
    // Comes before registered_names() is read below; otherwise a filter could not select
    // parameterised tests.
    testing::internal::register_param_tests();
    std::vector<std::string> arguments;
    {
        testing::Invocation& state = testing::invocation();
        const std::lock_guard<std::mutex> guard(state.lock);
        // The fallback holds one element because the insertions below at begin() + 1 need a
        // program name in front.
        arguments = state.arguments.value_or(std::vector<std::string>{"test"});
    }
    // GoogleTest's variables stand for flags not given.
    if (std::optional<std::string> filter = testing::variable("GTEST_FILTER"))
        arguments.insert(arguments.begin() + 1, "--gtest_filter=" + *filter);
    if (std::optional<std::string> output = testing::variable("GTEST_OUTPUT"))
        arguments.insert(arguments.begin() + 1, "--gtest_output=" + *output);
    run_front_end::googletest::TranslatedFlags flags =
        run_front_end::googletest::translate_flags(arguments);
    run_front_end::SuiteInvocation run;
    run.arguments = std::move(flags.arguments);
    if (flags.filter) {
        // The filter becomes the list of the names it selects, matched exactly.
        run.arguments.emplace_back("--exact");
        bool any = false;
        for (const testing::internal::RegisteredName& test :
             testing::internal::registered_names()) {
            // Matched on the dotted name but passed on in the other form: a filter selecting
            // Suite.Name adds Suite::Name.
            if (run_front_end::googletest::filter_matches(*flags.filter, test.googletest_name)) {
                run.arguments.emplace_back(test.name);
                any = true;
            }
        }
        // Keeps the list from being empty when nothing matched. Registered names all contain "::",
        // which this text lacks, so it equals none of them.
        if (!any)
            run.arguments.emplace_back("--gtest_filter matched no test");
    }
    testing::add_variables(run.environment, flags.xml_file);
    run_front_end::run_registered_suite(run);
    return 0;
}
