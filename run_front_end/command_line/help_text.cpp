/*
 * Assembles the help text as one string and writes it to a sink. The usage line comes first, then
 * the rows that the help layout makes from the option table, then fixed prose ending with the
 * test-marking entries. The rows follow the option table by themselves, whereas the prose spells
 * out flags such as --test-threads, so renaming an option means editing both places.
 */
#include "help_text.h"

#include <initializer_list>

#include "environment_names.h"
#include "help_layout.h"

namespace run_front_end {
namespace {

// One entry of the test-marking section: the explanation lines continue under the column
// where the first one began.
std::string marking_entry(std::string_view marking, std::initializer_list<std::string_view> lines) {
    // The head is 9 bytes longer than the marking: `TEST(name)` gives 19, so its second line
    // starts after 19 spaces. Bytes match columns only while the markings stay ASCII.
    const std::string head = "    `" + std::string(marking) + "` - ";
    const std::string indent(head.size(), ' ');
    std::string text;
    bool first = true;
    for (const std::string_view line : lines) {
        text += first ? head : indent;
        text += line;
        text += '\n';
        first = false;
    }
    return text;
}

std::string long_help() {
    // The last option row already has its line end, so these two leave two blank lines before the
    // prose.
    std::string text =
        "\n\n"
        "The FILTER string is tested against the name of all tests, and only those\n"
        "tests whose names contain the filter are run. Multiple filter strings may\n"
        "be passed, which will run all tests matching any of the filters.\n"
        "\n"
        "By default, all tests are run in parallel. This can be altered with the\n"
        "--test-threads flag when running tests (set it to 1).\n"
        "\n"
        "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
        "the tests in random order. Pass the generated \"shuffle seed\" to\n"
        "--shuffle-seed to run the tests in the same order again. Note that\n"
        "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
        "parallel.\n"
        "\n"
        "All tests have their standard output and standard error captured by default.\n";
    // The name is the same constant that derive_options hands to switch_variable, so text and
    // lookup stay together. The "0" is that function's rule, repeated here by hand.
    text += "Use --no-capture or set " + std::string(env_names::kCapture) +
            " to a value other than \"0\" to disable this.\n";
    text +=
        "Logging is not captured by default.\n"
        "\n"
        "Test Attributes:\n"
        "\n";
    text += marking_entry("TEST(name)", {"Declares a function as a test to be run. The",
                                         "function takes no arguments."});
    text += marking_entry(
        "BENCH(name)", {"Declares a function as a benchmark to be run. The",
                        "function takes one argument, `Bencher&`, the", "object that times it."});
    text +=
        marking_entry("TEST_SHOULD_FAIL(name)", {"Declares a test that passes only when it",
                                                 "fails, by a failed check or an explicit stop.",
                                                 "An optional second argument is a text that",
                                                 "the failure message must contain, as in",
                                                 "`TEST_SHOULD_FAIL(name, \"text\")`."});
    text += marking_entry("TEST_IGNORED(name)", {"Declares a test that is skipped in normal",
                                                 "runs; --ignored or --include-ignored run it."});
    return text;
}

}  // namespace

std::string help_text(std::string_view invocation_name) {
    std::string text = "Usage: " + std::string(invocation_name) + " [OPTIONS] [FILTERS...]\n";
    text += "\nOptions:\n";
    text += option_listing();
    text += long_help();
    return text;
}

IoStatus print_help(std::string_view invocation_name, OutputSink& out) {
    // The text is complete before the write starts, and the status of the flush is handed back as
    // well, so a failure that shows only then still reaches HelpShown::write_status.
    RFE_TRY(out.write(help_text(invocation_name)));
    return out.flush();
}

}  // namespace run_front_end
