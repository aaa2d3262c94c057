/*
 * Builds the one table of accepted options that argument reading, help and option derivation
 * share. Small helpers fill in the common shapes of an entry and join descriptions of several
 * lines, and build_table puts each entry in the slot its Entry enumerator names. derive_options
 * looks up what was given by the same enumerators, so a slot and its enumerator must not drift
 * apart. The table is built on first use and is constant from then on.
 */
#include "option_table.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "environment_names.h"

namespace run_front_end {
namespace {

// Joins source lines the way descriptions are written: every line after the first is
// indented, which the help layout removes again.
std::string source_lines(std::initializer_list<std::string> lines) {
    std::string text;
    bool first = true;
    for (const std::string& line : lines) {
        if (!first) {
            // The line end goes in front of each later line, so the text gets none at its end. An
            // empty line gets no indent: "a", "", "b" becomes "a", an empty line, and "b" behind
            // 12 spaces.
            text += '\n';
            if (!line.empty())
                text += "            ";
        }
        text += line;
        first = false;
    }
    return text;
}

std::string backquoted(std::string_view name) {
    return "`" + std::string(name) + "`";
}

// Ends in "and" because doctest_variable supplies the next source line of the same sentence; the
// two must stay neighbours in the lists below.
std::string unit_and_integration_variables() {
    return backquoted(env_names::kTimeUnit) + ", " + backquoted(env_names::kTimeIntegration) +
           " and";
}

std::string doctest_variable() {
    return backquoted(env_names::kTimeDoctest) + " environment variables.";
}

// The long name is kept as a view, so its characters must live as long as the table; the callers
// pass string literals. The description is owned, since some are put together at run time.
OptionEntry flag(std::string_view long_name, std::string description) {
    return {{}, long_name, OptionKind::Flag, {}, std::move(description), true};
}

// For an option with one value, given at most once. The hint is a view too, under the same
// lifetime rule as the name.
OptionEntry value(std::string_view long_name, std::string_view hint, std::string description) {
    return {{}, long_name, OptionKind::Value, hint, std::move(description), true};
}

// Every entry is stored at its position in Entry.
std::array<OptionEntry, kEntryCount> build_table() {
    // Slots start as default entries with empty names. An enumerator added to Entry without an
    // assignment here compiles, but leaves such a nameless row in the table.
    std::array<OptionEntry, kEntryCount> table;
    table[kIncludeIgnored] = flag("include-ignored", "Run ignored and not ignored tests");
    table[kIgnored] = flag("ignored", "Run only ignored tests");
    table[kForceRunInProcess] =
        flag("force-run-in-process", "Forces tests to run in-process when panic=abort");
    table[kExcludeShouldPanic] =
        flag("exclude-should-panic", "Excludes tests marked as should_panic");
    table[kTest] = flag("test", "Run tests and not benchmarks");
    table[kBench] = flag("bench", "Run benchmarks instead of tests");
    table[kList] = flag("list", "List all tests and benchmarks");
    table[kFailFast] = flag("fail-fast", "Don't start new tests after the first failure");
    // Written out in full because flag leaves the short name empty.
    table[kHelp] = {"h", "help", OptionKind::Flag, {}, "Display this message", true};
    table[kLogfile] = value("logfile", "PATH", "Write logs to the specified file (deprecated)");
    table[kNoCapture] =
        flag("no-capture", "don't capture stdout/stderr of each task, allow printing directly");
    table[kTestThreads] =
        value("test-threads", "n_threads", "Number of threads used for running tests in parallel");
    // The kind lets the option occur again and again; derive_options takes its values as a list,
    // where value would allow just one.
    table[kSkip] = {{},
                    "skip",
                    OptionKind::RepeatableValue,
                    "FILTER",
                    "Skip tests whose names contain FILTER (this flag can be used multiple "
                    "times)",
                    true};
    // The alias holds only without --format: derive_options looks at --quiet in that case alone,
    // so an explicit format wins.
    table[kQuiet] = {"q",
                     "quiet",
                     OptionKind::Flag,
                     {},
                     "Display one character per test instead of one line. Alias to "
                     "--format=terse",
                     true};
    table[kExact] = flag("exact", "Exactly match filters rather than by substring");
    table[kColor] = value(
        "color", "auto|always|never",
        source_lines({"Configure coloring of output:",
                      "auto   = colorize if stdout is a tty and tests are run on serially "
                      "(default);",
                      "always = always colorize output;", "never  = never colorize output;"}));
    table[kFormat] = value(
        "format", "pretty|terse|json|junit",
        source_lines({"Configure formatting of output:", "pretty = Print verbose output;",
                      "terse  = Display one character per test;",
                      "json   = Output a json document;", "junit  = Output a JUnit document"}));
    table[kShowOutput] = flag("show-output", "Show captured stdout of successful tests");
    // The one entry with a short name but no long one. Its hint is also the only value that
    // derive_options accepts for it.
    table[kUnstable] = {"Z",
                        {},
                        OptionKind::Value,
                        "unstable-options",
                        source_lines({"Enable nightly-only flags:",
                                      "unstable-options = Allow use of experimental features"}),
                        true};
    // The empty strings separate paragraphs. The variable names come from the constants that
    // read_time_limits looks up, so the help names the variables that are really read.
    table[kReportTime] =
        flag("report-time",
             source_lines({"Show execution time of each test.", "",
                           "Threshold values for colorized output can be configured via",
                           unit_and_integration_variables(), doctest_variable(), "",
                           "Expected format of environment variable is "
                           "`VARIABLE=WARN_TIME,CRITICAL_TIME`.",
                           "Durations must be specified in milliseconds, e.g. `500,2000` means "
                           "that the warn time",
                           "is 0.5 seconds, and the critical time is 2 seconds.", "",
                           "Not available for --format=terse"}));
    table[kEnsureTime] =
        flag("ensure-time",
             source_lines({"Treat excess of the test execution time limit as error.", "",
                           "Threshold values for this option can be configured via",
                           unit_and_integration_variables(), doctest_variable(), "",
                           "Expected format of environment variable is "
                           "`VARIABLE=WARN_TIME,CRITICAL_TIME`.",
                           "",
                           "`CRITICAL_TIME` here means the limit that should not be exceeded by "
                           "test."}));
    table[kShuffle] = flag("shuffle", "Run tests in random order");
    table[kShuffleSeed] = value("shuffle-seed", "SEED",
                                "Run tests in random order; seed the random number generator with "
                                "SEED");
    // The old spelling has its own slot, so derive_options must test it beside kNoCapture.
    // Clearing `listed` keeps it accepted but out of the help.
    table[kNocaptureAlias] = flag("nocapture", "Deprecated, use `--no-capture`");
    table[kNocaptureAlias].listed = false;
    return table;
}

}  // namespace

std::span<const OptionEntry> option_table() {
    // The first call builds the table, and the language makes concurrent first calls wait for it.
    // The returned span stays valid until static objects are destroyed at exit.
    static const std::array<OptionEntry, kEntryCount> table = build_table();
    return table;
}

}  // namespace run_front_end
