/*
 * Tests parse_options and the help text by passing in argument lists, a fixed environment and a
 * sink held in memory. A parse ends in RunOptions, ParseError or HelpShown, while a bad value in
 * an environment variable is raised as FailureStop instead. The accepting and rejecting tests are
 * tables run through Parse: the first compares whole option records, the second exact error texts.
 * Later tests cover the variables for sharding, the test engine and timeouts, then the layout of
 * the help and input of arbitrary bytes.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "environment.h"
#include "environment_names.h"
#include "help_layout.h"
#include "help_text.h"
#include "option_table.h"
#include "output_sink.h"
#include "run_front_end/failure_stop.h"
#include "run_options.h"

namespace run_front_end {
namespace {

using Args = std::vector<std::string>;

// The arguments after the invocation name.
struct Parsed {
    // What the parser returned and what it wrote are kept together, because a rejected line must
    // also leave the output empty.
    ParseOutcome outcome;
    std::string output;
};

Parsed Parse(const Args& args, const Environment& env = FixedEnvironment{}) {
    Args arguments{"prog"};
    arguments.insert(arguments.end(), args.begin(), args.end());
    MemorySink out;
    ParseOutcome outcome = parse_options(arguments, env, out);
    return {std::move(outcome), out.text()};
}

// The brackets keep empty and blank arguments visible in a failure message: "-", "" and "x" become
// [-][][x].
std::string Joined(const Args& args) {
    std::string text;
    for (const std::string& arg : args)
        text += "[" + arg + "]";
    return text;
}

// An environment in which -Z unstable-options is accepted.
FixedEnvironment Bootstrap(FixedEnvironment env = {}) {
    // Set on top of the caller's variables, which stay in place. This is half of the unlock: the
    // command line still has to carry -Z unstable-options.
    env.set(env_names::kBootstrap, "1");
    return env;
}

TEST(ParseOptions, EmptyArgumentVectorGivesTheDefaults) {
    MemorySink out;
    // The list lacks even the invocation name, which Parse would add, so parse_options is called
    // directly. It must give plain defaults and write nothing.
    const ParseOutcome outcome = parse_options({}, FixedEnvironment{}, out);
    ASSERT_TRUE(std::holds_alternative<RunOptions>(outcome));
    EXPECT_EQ(std::get<RunOptions>(outcome), RunOptions{});
    EXPECT_EQ(out.text(), "");
}

TEST(ParseOptions, DerivesTheRecord) {
    struct Case {
        Args args;
        FixedEnvironment env;
        // Receives a default record and changes just the fields the case is about. As the whole
        // record is compared afterwards, a field that moved without being named here also fails
        // the case.
        std::function<void(RunOptions&)> expect;  // changes to the defaults
    };
    using std::chrono::milliseconds;
    const Case cases[] = {
        {{}, {}, [](RunOptions&) {}},
        // Free arguments, "--" and mixing.
        {{"foo", "bar"},
         {},
         [](RunOptions& o) {
             // Free arguments become filters in the order given.
             o.filters = {"foo", "bar"};
         }},
        {{"-", "", "x"},
         {},
         [](RunOptions& o) {
             // A lone dash and an empty string are filters too, not options.
             o.filters = {"-", "", "x"};
         }},
        {{"--", "--list", "-h"},
         {},
         [](RunOptions& o) {
             // The first "--" is dropped and what follows is taken as filters, even where it
             // spells a known option, so neither a listing nor the help is asked for here.
             o.filters = {"--list", "-h"};
         }},
        {{"a", "--", "b", "--"},
         {},
         [](RunOptions& o) {
             // Just the first "--" separates. From a, --, b, -- the filters are a, b and the
             // second "--".
             o.filters = {"a", "b", "--"};
         }},
        {{"one", "--exact", "two", "--list"},
         {},
         [](RunOptions& o) {
             // A free argument does not end the reading of options: --exact and --list count
             // although filters stand before them.
             o.filters = {"one", "two"};
             o.exact = true;
             o.list = true;
         }},
        // Values: attached, following, and taken whatever they look like.
        {{"--skip", "a", "--skip=b", "--skip", "a"},
         {},
         [](RunOptions& o) {
             // The attached and the following form give the same value. --skip may be repeated,
             // and its values keep their order and their duplicates: a, b, a.
             o.skip = {"a", "b", "a"};
         }},
        {{"--skip", "--exact"}, {}, [](RunOptions& o) { o.skip = {"--exact"}; }},
        {{"--skip="}, {}, [](RunOptions& o) { o.skip = {""}; }},
        {{"--skip=a=b"}, {}, [](RunOptions& o) { o.skip = {"a=b"}; }},
        {{"--skip", "--"}, {}, [](RunOptions& o) { o.skip = {"--"}; }},
        // Ignored tests.
        {{"--include-ignored"}, {}, [](RunOptions& o) { o.ignored_tests = IgnoredTests::Include; }},
        {{"--ignored"}, {}, [](RunOptions& o) { o.ignored_tests = IgnoredTests::Only; }},
        // Tests and benchmarks.
        {{"--bench"},
         {},
         [](RunOptions& o) {
             // --bench alone turns the tests off. With --test added, as in the next case,
             // run_tests keeps its default and both kinds run.
             o.run_tests = false;
             o.run_benchmarks = true;
         }},
        {{"--bench", "--test"}, {}, [](RunOptions& o) { o.run_benchmarks = true; }},
        {{"--test"}, {}, [](RunOptions&) {}},
        // Format and quiet.
        {{"-q"}, {}, [](RunOptions& o) { o.format = ReportFormat::Terse; }},
        {{"--quiet"}, {}, [](RunOptions& o) { o.format = ReportFormat::Terse; }},
        {{"--q"}, {}, [](RunOptions& o) { o.format = ReportFormat::Terse; }},
        {{"--format=terse"}, {}, [](RunOptions& o) { o.format = ReportFormat::Terse; }},
        {{"--quiet", "--format", "pretty"}, {}, [](RunOptions&) {}},
        {{"-qZunstable-options", "--format=json"},
         Bootstrap(),
         [](RunOptions& o) { o.format = ReportFormat::Json; }},
        {{"--Z=unstable-options", "--format", "junit"},
         Bootstrap(),
         [](RunOptions& o) { o.format = ReportFormat::Junit; }},
        // Colour.
        {{"--color", "auto"}, {}, [](RunOptions&) {}},
        {{"--color", "always"}, {}, [](RunOptions& o) { o.color = ColorMode::Always; }},
        {{"--color=never"}, {}, [](RunOptions& o) { o.color = ColorMode::Never; }},
        // Threads.
        {{"--test-threads", "4"}, {}, [](RunOptions& o) { o.test_threads = 4; }},
        {{"--test-threads=+4"}, {}, [](RunOptions& o) { o.test_threads = 4; }},
        {{"--test-threads", "0001"}, {}, [](RunOptions& o) { o.test_threads = 1; }},
        {{"--test-threads", "18446744073709551615"},
         {},
         [](RunOptions& o) { o.test_threads = 18446744073709551615ULL; }},
        // Capture.
        {{"--no-capture"}, {}, [](RunOptions& o) { o.no_capture = true; }},
        {{"--nocapture"}, {}, [](RunOptions& o) { o.no_capture = true; }},
        {{"--nocapture", "--no-capture"}, {}, [](RunOptions& o) { o.no_capture = true; }},
        {{}, {{env_names::kCapture, ""}}, [](RunOptions& o) { o.no_capture = true; }},
        {{}, {{env_names::kCapture, "1"}}, [](RunOptions& o) { o.no_capture = true; }},
        {{}, {{env_names::kCapture, "00"}}, [](RunOptions& o) { o.no_capture = true; }},
        {{}, {{env_names::kCapture, "0"}}, [](RunOptions&) {}},
        {{"--no-capture"},
         {{env_names::kCapture, "0"}},
         [](RunOptions& o) { o.no_capture = true; }},
        // Other flags.
        {{"--show-output"}, {}, [](RunOptions& o) { o.show_output = true; }},
        {{"--logfile", "out.txt"}, {}, [](RunOptions& o) { o.logfile = "out.txt"; }},
        {{"--logfile="}, {}, [](RunOptions& o) { o.logfile = ""; }},
        // The unlock, with an empty bootstrap value too.
        {{"-Z", "unstable-options"}, {{env_names::kBootstrap, ""}}, [](RunOptions&) {}},
        {{"-Zunstable-options", "--force-run-in-process", "--exclude-should-panic", "--fail-fast"},
         Bootstrap(),
         [](RunOptions& o) {
             // These three flags are refused while locked, as the rejecting test shows, so the
             // case needs both the bootstrap variable and -Z.
             o.force_run_in_process = true;
             o.exclude_should_panic = true;
             o.fail_fast = true;
         }},
        // Time limits.
        {{"-Zunstable-options", "--report-time"},
         Bootstrap(),
         [](RunOptions& o) { o.time_limits = TimeLimits{}; }},
        {{"-Zunstable-options", "--ensure-time"},
         Bootstrap({{env_names::kTimeIntegration, "500,2000"}}),
         [](RunOptions& o) {
             // --ensure-time brings time limits with it even without --report-time. The
             // integration variable replaces one pair, 500 and 2000 milliseconds, and the other
             // limits keep their defaults.
             o.time_limits = TimeLimits{};
             o.time_limits->integration = {milliseconds(500), milliseconds(2000)};
             o.ensure_time = true;
         }},
        // Without --report-time or --ensure-time the time variables are not read.
        {{"-Zunstable-options"}, Bootstrap({{env_names::kTimeUnit, "bad"}}), [](RunOptions&) {}},
        // Shuffling: the variables count only while unlocked.
        {{}, {{env_names::kShuffle, "1"}, {env_names::kShuffleSeed, "5"}}, [](RunOptions&) {}},
        {{}, {{env_names::kShuffleSeed, "not a number"}}, [](RunOptions&) {}},
        {{"-Zunstable-options"},
         Bootstrap({{env_names::kShuffle, ""}}),
         [](RunOptions& o) { o.shuffle = true; }},
        {{"-Zunstable-options"}, Bootstrap({{env_names::kShuffle, "0"}}), [](RunOptions&) {}},
        {{"-Zunstable-options", "--shuffle"},
         Bootstrap({{env_names::kShuffle, "0"}}),
         [](RunOptions& o) { o.shuffle = true; }},
        {{"-Zunstable-options"},
         Bootstrap({{env_names::kShuffleSeed, "+42"}}),
         [](RunOptions& o) { o.shuffle_seed = 42; }},
        {{"-Zunstable-options", "--shuffle-seed", "7"},
         Bootstrap({{env_names::kShuffleSeed, "abc"}}),
         [](RunOptions& o) { o.shuffle_seed = 7; }},
        {{"-Zunstable-options", "--shuffle-seed=0"},
         Bootstrap(),
         [](RunOptions& o) { o.shuffle_seed = 0; }},
        {{"-Zunstable-options", "--shuffle-seed", "18446744073709551615"},
         Bootstrap(),
         [](RunOptions& o) { o.shuffle_seed = 18446744073709551615ULL; }},
    };
    for (const Case& c : cases) {
        // Names the command line in each failure message, since the loop shares its checks among
        // all cases.
        SCOPED_TRACE(Joined(c.args));
        const Parsed parsed = Parse(c.args, c.env);
        // Prints the parser's own error and goes on to the next case, so one wrongly rejected line
        // does not hide the results of the rest.
        if (const auto* error = std::get_if<ParseError>(&parsed.outcome)) {
            ADD_FAILURE() << "error: " << error->text;
            continue;
        }
        // With errors handled above, this can fail just when the help was shown, and it then ends
        // the whole test.
        ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed.outcome));
        RunOptions expected;
        c.expect(expected);
        EXPECT_EQ(std::get<RunOptions>(parsed.outcome), expected);
    }
}

// When a line has several faults, the cases fix which one is reported. Errors of reading come
// first (unknown names, missing values, values given to flags), then duplicates, then the unlock,
// the gates and the checks of single values. A change to the order of checks in the parser shows
// up here even if each text stays the same.
TEST(ParseOptions, RejectsWithTheErrorText) {
    struct Case {
        Args args;
        FixedEnvironment env;
        // Compared in full, so wording, quotes and punctuation are part of what is held.
        std::string error;
    };
    // The shared ending of the gate messages. The --shuffle case has the bootstrap variable but no
    // -Z and still expects it, so the variable alone does not unlock anything.
    const std::string locked = " is only accepted on the nightly compiler with -Z unstable-options";
    // Short options are read one character at a time: -qx accepts q and reports x, and -h=1
    // reports the equals sign. A well-formed two-byte character is reported whole, but from a
    // broken sequence just the first byte is, so F0 9F 98 gives F0. Duplicates follow the option
    // table, not the command line: with --exact twice and then --list twice, the error names list.
    const Case cases[] = {
        // Unknown names: exact match only, reported without dashes or value.
        {{"--bogus"}, {}, "Unrecognized option: 'bogus'"},
        {{"-x"}, {}, "Unrecognized option: 'x'"},
        {{"--fo=1"}, {}, "Unrecognized option: 'fo'"},
        {{"--lis"}, {}, "Unrecognized option: 'lis'"},
        {{"--HELP"}, {}, "Unrecognized option: 'HELP'"},
        {{"-H"}, {}, "Unrecognized option: 'H'"},
        {{"-qx"}, {}, "Unrecognized option: 'x'"},
        {{"-h=1"}, {}, "Unrecognized option: '='"},
        {{"--x"}, {}, "Unrecognized option: 'x'"},
        {{"--=x"}, {}, "Unrecognized option: ''"},
        {{"---list"}, {}, "Unrecognized option: '-list'"},
        {{"-q\xc3\xa9"}, {}, "Unrecognized option: '\xc3\xa9'"},
        {{"--\xc3\xa9"}, {}, "Unrecognized option: '\xc3\xa9'"},
        {{"-\xc3"}, {}, "Unrecognized option: '\xc3'"},
        {{"-\xf0\x9f\x98"}, {}, "Unrecognized option: '\xf0'"},
        {{"-\xed\xa0\x80"}, {}, "Unrecognized option: '\xed'"},  // an encoded surrogate
        {{"--help", "--bogus"}, {}, "Unrecognized option: 'bogus'"},
        // The first reading error wins; duplicates are only examined afterwards.
        {{"--list", "--list", "--bogus"}, {}, "Unrecognized option: 'bogus'"},
        // Flags with an attached value.
        {{"--exact=yes"}, {}, "Option 'exact' does not take an argument"},
        {{"--exact="}, {}, "Option 'exact' does not take an argument"},
        {{"--h=1"}, {}, "Option 'h' does not take an argument"},
        {{"--help=1"}, {}, "Option 'help' does not take an argument"},
        // Missing values.
        {{"--color"}, {}, "Argument to option 'color' missing"},
        {{"--list", "--skip"}, {}, "Argument to option 'skip' missing"},
        {{"-Z"}, {}, "Argument to option 'Z' missing"},
        {{"--Z"}, {}, "Argument to option 'Z' missing"},
        {{"-qZ"}, {}, "Argument to option 'Z' missing"},
        {{"--help", "--logfile"}, {}, "Argument to option 'logfile' missing"},
        // Duplicates, in table order, also over help.
        {{"-h", "-h"}, {}, "Option 'help' given more than once"},
        {{"-hh"}, {}, "Option 'help' given more than once"},
        {{"--help", "--h"}, {}, "Option 'help' given more than once"},
        {{"-q", "--quiet"}, {}, "Option 'quiet' given more than once"},
        {{"--exact", "--exact"}, {}, "Option 'exact' given more than once"},
        {{"--nocapture", "--nocapture"}, {}, "Option 'nocapture' given more than once"},
        {{"--color", "auto", "--color=never"}, {}, "Option 'color' given more than once"},
        {{"-Zunstable-options", "-Z", "unstable-options"},
         Bootstrap(),
         "Option 'Z' given more than once"},
        {{"--exact", "--exact", "--list", "--list"}, {}, "Option 'list' given more than once"},
        {{"--help", "--list", "--list"}, {}, "Option 'list' given more than once"},
        // The unlock.
        {{"-Z", "unstable-options"}, {}, "the option `Z` is only accepted on the nightly compiler"},
        {{"-Zfoo"}, {}, "the option `Z` is only accepted on the nightly compiler"},
        {{"-Zfoo"}, Bootstrap(), "Unrecognized option to `Z`"},
        {{"-Z", "Unstable-options"}, Bootstrap(), "Unrecognized option to `Z`"},
        {{"-Z="}, Bootstrap(), "Unrecognized option to `Z`"},
        // Gates while locked, in their order.
        {{"--force-run-in-process"}, {}, "The \"force-run-in-process\" flag" + locked},
        {{"--exclude-should-panic"}, {}, "The \"exclude-should-panic\" flag" + locked},
        {{"--fail-fast"}, {}, "The \"fail-fast\" flag" + locked},
        {{"--report-time"}, {}, "The \"report-time\" flag" + locked},
        {{"--ensure-time"}, {}, "The \"ensure-time\" flag" + locked},
        {{"--shuffle"}, Bootstrap(), "The \"shuffle\" flag" + locked},
        {{"--ensure-time", "--force-run-in-process"},
         {},
         "The \"force-run-in-process\" flag" + locked},
        {{"--shuffle", "--report-time", "--fail-fast", "--exclude-should-panic"},
         {},
         "The \"exclude-should-panic\" flag" + locked},
        {{"--shuffle", "--ensure-time"}, {}, "The \"ensure-time\" flag" + locked},
        {{"--ensure-time", "--report-time"}, {}, "The \"report-time\" flag" + locked},
        {{"--shuffle-seed", "abc", "--shuffle"}, {}, "The \"shuffle\" flag" + locked},
        {{"--shuffle-seed", "abc"}, {}, "The \"shuffle-seed\" option" + locked},
        {{"--shuffle-seed", "5"}, {}, "The \"shuffle-seed\" option" + locked},
        // Shuffle seed values.
        {{"-Zunstable-options", "--shuffle-seed", "abc"},
         Bootstrap(),
         "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
        {{"-Zunstable-options", "--shuffle-seed="},
         Bootstrap(),
         "argument for --shuffle-seed must be a number (error: cannot parse integer from empty "
         "string)"},
        {{"-Zunstable-options", "--shuffle-seed", "18446744073709551616"},
         Bootstrap(),
         "argument for --shuffle-seed must be a number (error: number too large to fit in target "
         "type)"},
        // Ignored tests.
        {{"--ignored", "--include-ignored"},
         {},
         "the options --include-ignored and --ignored are mutually exclusive"},
        // Threads.
        {{"--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
        {{"--test-threads", "+0"}, {}, "argument for --test-threads must not be 0"},
        {{"--test-threads="},
         {},
         "argument for --test-threads must be a number > 0 (error: cannot parse integer from "
         "empty string)"},
        {{"--test-threads", "-1"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in "
         "string)"},
        {{"--test-threads", "+"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in "
         "string)"},
        {{"--test-threads", "18446744073709551616"},
         {},
         "argument for --test-threads must be a number > 0 (error: number too large to fit in "
         "target type)"},
        // Colour.
        {{"--color", "purple"},
         {},
         "argument for --color must be auto, always, or never (was purple)"},
        {{"--color", "--list"},
         {},
         "argument for --color must be auto, always, or never (was --list)"},
        {{"--color="}, {}, "argument for --color must be auto, always, or never (was )"},
        {{"--color", "AUTO"}, {}, "argument for --color must be auto, always, or never (was AUTO)"},
        // Format.
        {{"--format=json"}, {}, "The \"json\" format" + locked},
        {{"-q", "--format=json"}, {}, "The \"json\" format" + locked},
        {{"--format", "junit"}, {}, "The \"junit\" format" + locked},
        {{"--format", "xml"},
         {},
         "argument for --format must be pretty, terse, json or junit (was xml)"},
        {{"--format", "JSON"},
         Bootstrap(),
         "argument for --format must be pretty, terse, json or junit (was JSON)"},
        // Order among the derived checks.
        {{"--ignored", "--include-ignored", "--shuffle"}, {}, "The \"shuffle\" flag" + locked},
        {{"--test-threads", "0", "--ignored", "--include-ignored"},
         {},
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--color", "x", "--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
        {{"--format", "x", "--color", "x"},
         {},
         "argument for --color must be auto, always, or never (was x)"},
        {{"-Zx", "--fail-fast"}, {}, "the option `Z` is only accepted on the nightly compiler"},
        // A rejected command line writes no warning.
        {{"--logfile", "out.txt", "--color", "x"},
         {},
         "argument for --color must be auto, always, or never (was x)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const Parsed parsed = Parse(c.args, c.env);
        // Null both for accepted options and for help, so the assertion below refuses either one
        // and ends the test before the text is read.
        const auto* error = std::get_if<ParseError>(&parsed.outcome);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->text, c.error);
        // The --logfile case with a bad colour depends on this: the deprecation warning must wait
        // until the whole line has been accepted.
        EXPECT_EQ(parsed.output, "");
    }
}

TEST(ParseOptions, LogfileWarningIsWrittenWithoutLineEnd) {
    const Parsed parsed = Parse({"--logfile", "out.txt"});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed.outcome));
    // Compared exactly, so a line end added to the warning would fail here.
    EXPECT_EQ(parsed.output, "warning: `--logfile` is deprecated");
}

TEST(ParseOptions, LogfileWarningWriteFailureIsIgnored) {
    // Fails on write and on flush alike, so the result cannot depend on which of the two the
    // parser calls.
    class FailingSink final : public OutputSink {
      public:
        IoStatus write(std::string_view) override { return IoError{IoError::Kind::Os, "broken"}; }
        IoStatus flush() override { return IoError{IoError::Kind::Os, "broken"}; }
    };
    FailingSink out;
    const ParseOutcome outcome = parse_options({"prog", "--logfile=x"}, FixedEnvironment{}, out);
    // The lost warning does not turn into an error: the options come back with the log file set. A
    // failed write of the help is different, since HelpShown carries it to the caller.
    ASSERT_TRUE(std::holds_alternative<RunOptions>(outcome));
    EXPECT_EQ(std::get<RunOptions>(outcome).logfile, "x");
}

TEST(ParseOptions, BadShuffleSeedVariableStopsWithAFailure) {
    const std::string name = env_names::kShuffleSeed;
    // The values cover letters, an empty value, a sign, a leading blank and 18446744073709551616,
    // which is one more than 64 unsigned bits can hold.
    for (const std::string value : {"abc", "", "-1", "18446744073709551616", " 5"}) {
        SCOPED_TRACE(value);
        try {
            // Reached while unlocked, because the variable is ignored otherwise. The result is
            // dropped: the call has to throw, where the same mistake in --shuffle-seed returns a
            // ParseError.
            static_cast<void>(Parse({"-Zunstable-options"}, Bootstrap({{name, value}})));
            ADD_FAILURE() << "no failure raised";
        } catch (const FailureStop& stop) {
            // The message repeats the value as it was set, so an empty one shows as two backticks
            // with nothing between them.
            EXPECT_EQ(stop.message, name + " is `" + value + "`, should be a number.");
        }
    }
}

TEST(ParseOptions, ShardingVariables) {
    const std::string total = env_names::kTotalShards;
    const std::string index = env_names::kShardIndex;
    const std::string status = env_names::kShardStatusFile;
    {
        // With none of the variables set, both fields stay empty, which is different from a single
        // shard.
        const Parsed none = Parse({});
        ASSERT_TRUE(std::holds_alternative<RunOptions>(none.outcome));
        EXPECT_FALSE(std::get<RunOptions>(none.outcome).shard.has_value());
        EXPECT_FALSE(std::get<RunOptions>(none.outcome).shard_status_file.has_value());
    }
    // The index counts from zero, so 3 is the highest one allowed for 4 shards. A leading plus
    // sign is accepted.
    const Parsed sharded = Parse({}, FixedEnvironment{{total, "+4"}, {index, "3"}, {status, "s"}});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(sharded.outcome));
    const RunOptions& options = std::get<RunOptions>(sharded.outcome);
    ASSERT_TRUE(options.shard.has_value());
    EXPECT_EQ(options.shard->total, 4u);
    EXPECT_EQ(options.shard->index, 3u);
    EXPECT_EQ(options.shard_status_file, "s");
    // The marker file is taken over without the sharding variables being set.
    const Parsed watched =
        Parse({}, FixedEnvironment{{env_names::kPrematureExitFile, "running.marker"}});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(watched.outcome));
    EXPECT_EQ(std::get<RunOptions>(watched.outcome).premature_exit_file, "running.marker");
    // A listing is never sharded, so bad values do not matter to it.
    const Parsed listing = Parse({"--list"}, FixedEnvironment{{total, "0"}, {index, "x"}});
    // A total of 0 and an index of x would raise a failure in a run, so getting options back shows
    // that neither was checked.
    ASSERT_TRUE(std::holds_alternative<RunOptions>(listing.outcome));
    EXPECT_FALSE(std::get<RunOptions>(listing.outcome).shard.has_value());

    // An empty optional leaves the variable unset, while an empty string sets it to nothing. The
    // two lead to different messages.
    const struct {
        std::optional<std::string> total_value;
        std::optional<std::string> index_value;
        // An index of -1 is a number outside the range and is answered with the limit, whereas --1
        // is not a number. A total of -1 is also answered as not a number. With a total of 3 the
        // index 3 is refused, as the last shard is 2.
        std::string message;
    } bad[] = {
        {"three", "0", total + " is `three`, should be a number."},
        {"3", "-1", index + " is `-1`, should be below " + total + " (`3`)."},
        {"-1", "0", total + " is `-1`, should be a number."},
        {"3", "--1", index + " is `--1`, should be a number."},
        {"", "0", total + " is ``, should be a number."},
        {"0", "0", total + " is `0`, should be at least 1."},
        {"3", "3", index + " is `3`, should be below " + total + " (`3`)."},
        {std::nullopt, "0", total + " is not set, but " + index + " is: set both to run a shard."},
        {"2", std::nullopt, index + " is not set, but " + total + " is: set both to run a shard."},
    };
    for (const auto& c : bad) {
        FixedEnvironment env;
        // Variables without a value are left out of the environment, which makes the two cases
        // where just one of the pair is set.
        if (c.total_value)
            env.set(total, *c.total_value);
        if (c.index_value)
            env.set(index, *c.index_value);
        try {
            static_cast<void>(Parse({}, env));
            // Reached when nothing was thrown. It names the expected message, because the loop
            // sets no trace.
            ADD_FAILURE() << "no failure raised for " << c.message;
        } catch (const FailureStop& stop) {
            EXPECT_EQ(stop.message, c.message);
        }
    }
}

// The engine's requests come in through the environment and are kept beside those of the command
// line, so a runner can narrow a run without changing its arguments.
TEST(ParseOptions, TestEngineVariables) {
    const Parsed asked =
        Parse({"--exact", "a"},
              FixedEnvironment{{env_names::kEngineFilter, "b"}, {env_names::kEngineFailFast, "1"}});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(asked.outcome));
    const RunOptions& options = std::get<RunOptions>(asked.outcome);
    // The engine's filter b is not added to the list, where --exact would otherwise apply to it as
    // well.
    EXPECT_EQ(options.filters, std::vector<std::string>{"a"});
    EXPECT_EQ(options.engine_filter, "b");
    EXPECT_TRUE(options.fail_fast);  // without -Zunstable-options: the engine asked for it
    const Parsed not_asked = Parse({}, FixedEnvironment{{env_names::kEngineFailFast, "0"}});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(not_asked.outcome));
    // The value 0 counts as not asked, so setting the variable is not enough to turn fail-fast on.
    EXPECT_FALSE(std::get<RunOptions>(not_asked.outcome).fail_fast);
    EXPECT_FALSE(std::get<RunOptions>(not_asked.outcome).engine_filter.has_value());
}

// The suite's own limit and the engine's limit are stored in separate fields, and neither replaces
// the other here.
TEST(ParseOptions, TimeoutVariables) {
    const std::string own = env_names::kTestTimeout;
    const std::string engine = env_names::kEngineTimeout;
    const Parsed limited = Parse({}, FixedEnvironment{{own, "30"}, {engine, "99999999999"}});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(limited.outcome));
    const RunOptions& options = std::get<RunOptions>(limited.outcome);
    EXPECT_EQ(options.test_timeout_seconds, 30u);
    // The given 99999999999 is above the cap and is lowered to it, not rejected.
    EXPECT_EQ(options.engine_timeout_seconds, 1'000'000'000u);  // capped: no clock overflows
    const Parsed listing = Parse({"--list"}, FixedEnvironment{{own, "x"}});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(listing.outcome));
    // A listing does not look at the limit: the value x would raise a failure in a run.
    EXPECT_FALSE(std::get<RunOptions>(listing.outcome).test_timeout_seconds.has_value());
    for (const std::string& name : {own, engine}) {
        // Zero, negative, fractional and empty values are refused in the same words for both
        // variables. The two lists together give eight cases.
        for (const std::string value : {"0", "-1", "1.5", ""}) {
            SCOPED_TRACE(name + "=" + value);
            try {
                static_cast<void>(Parse({}, FixedEnvironment{{name, value}}));
                ADD_FAILURE() << "no failure raised";
            } catch (const FailureStop& stop) {
                EXPECT_EQ(stop.message,
                          name + " is `" + value + "`, should be a number of seconds, at least 1.");
            }
        }
    }
}

TEST(ParseOptions, BadTimeVariableStopsBeforeLaterChecks) {
    // The time limits are read before the shuffle-seed checks and the other options.
    const FixedEnvironment env =
        Bootstrap({{env_names::kTimeDoctest, "2,1"}, {env_names::kShuffleSeed, "abc"}});
    // Both lines hold a later mistake, a bad colour or zero threads, which would come back as a
    // ParseError. Getting the failure instead proves that the limits were read first, for either
    // flag that asks for them.
    for (const Args& args : {Args{"-Zunstable-options", "--report-time", "--color", "x"},
                             Args{"-Zunstable-options", "--ensure-time", "--test-threads=0"}}) {
        SCOPED_TRACE(Joined(args));
        try {
            static_cast<void>(Parse(args, env));
            ADD_FAILURE() << "no failure raised";
        } catch (const FailureStop& stop) {
            // The doctest pair is 2,1: the warning time of 2 lies above the critical time of 1.
            // Equal values would satisfy the rule in the message.
            EXPECT_EQ(stop.message,
                      "Test execution warn time should be less or equal to the critical time");
        }
    }
}

// ---------------------------------------------------------------------------------------
// Help

// The help's exact bytes are the golden cases' (help_short, help_long): these tests hold its
// structure and that every way of asking shows exactly help_text.
TEST(Help, IsTheUsageLineThenEveryListedOptionsRowInTableOrder) {
    // The name goes into the usage line as given, with its path and ending.
    for (const std::string name : {"prog", "...", "/opt/bin/suite.exe"}) {
        SCOPED_TRACE(name);
        const std::string help = help_text(name);
        const std::string usage = "Usage: " + name + " [OPTIONS] [FILTERS...]\n\nOptions:\n";
        // Stops the test on a mismatch, because the offsets below are counted from the end of this
        // text.
        ASSERT_EQ(help.substr(0, usage.size()), usage);
        // Marks how far the help has been matched. Since each row must begin exactly where the
        // last one ended, an extra, missing or misplaced row fails.
        std::size_t at = usage.size();
        for (const OptionEntry& entry : option_table()) {
            if (!entry.listed)
                continue;
            // The flag is true because the real table has short names, so rows without one keep
            // the space for it. help_row leaves out the line end, which is added here.
            const std::string row = help_row(entry, true) + "\n";
            SCOPED_TRACE(row);
            // Ends the test at the first wrong row, as later offsets would be off as well.
            ASSERT_EQ(help.compare(at, row.size(), row), 0);
            at += row.size();
        }
        // The prose follows after a blank line; the markings' notes close the help.
        EXPECT_TRUE(help.substr(at).starts_with("\n\nThe FILTER string is tested against"));
        EXPECT_TRUE(help.ends_with("--ignored or --include-ignored run it.\n"));
    }
}

TEST(Help, RowsPadOrBreakAtColumn24AndReflowTheDescription) {
    // The indent of a description line that does not share its line with the option's name.
    const std::string column(24, ' ');
    struct Case {
        // Filled in the order short name, long name, kind, hint and description. The listed field
        // is left at its default.
        OptionEntry entry;
        // When true, a row without a short name is indented by 8 instead of 4, so that its long
        // name lines up with those that follow a short one.
        bool table_has_short_names;
        std::string row;
    };
    // With 12 letters, 8 spaces, two dashes, the name and one blank make 23, so the row is padded
    // to 24; a 13th letter makes 24 and breaks the line. Descriptions are split into words and
    // filled up to 54 bytes: 50 letters and " bcd" make exactly 54, so e moves down. Likewise
    // tail, a blank and 50 letters would make 55, so they are parted. The 60-letter word is not
    // cut.
    const Case cases[] = {
        // 23 bytes before the description are padded, 24 or more break the line.
        {{{}, "abcdefghijkl", OptionKind::Flag, {}, "d"}, true, "        --abcdefghijkl  d"},
        {{{}, "abcdefghijklm", OptionKind::Flag, {}, "d"},
         true,
         "        --abcdefghijklm \n" + column + "d"},
        {{{}, "abcdefghijklmn", OptionKind::Flag, {}, "d"},
         true,
         "        --abcdefghijklmn \n" + column + "d"},
        {{{}, "out", OptionKind::Value, "FILE_NAME_HINT", "d"},
         true,
         "        --out FILE_NAME_HINT\n" + column + "d"},
        // Short names, with and without a long name; no room for them when none exists.
        {{"o", "out", OptionKind::Value, "FILE", "d"}, true, "    -o, --out FILE      d"},
        {{"x", {}, OptionKind::Flag, {}, "d"}, true, "    -x                  d"},
        {{"x", {}, OptionKind::RepeatableValue, "V", "d"}, true, "    -x V                d"},
        {{{}, "out", OptionKind::Value, "FILE", "d"}, false, "    --out FILE          d"},
        // The hint of a flag is never shown.
        {{{}, "flag", OptionKind::Flag, "HINT", "d"}, false, "    --flag              d"},
        // Trimming, carriage returns, blank source lines, over-long words, the 54-byte limit.
        {{{},
          "ab",
          OptionKind::Flag,
          {},
          "  \talpha   beta\r\n\r\n   \n" + std::string(60, 'w') + " tail\n" +
              std::string(50, 'a') + " bcd e\r\n  "},
         false,
         "    --ab                alpha beta\n" + column + std::string(60, 'w') + "\n" + column +
             "tail\n" + column + std::string(50, 'a') + " bcd\n" + column + "e"},
        {{{}, "ab", OptionKind::Flag, {}, ""}, false, "    --ab                "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // An empty description still leaves the padding up to the column, so trailing spaces count
        // in this comparison.
        EXPECT_EQ(help_row(c.entry, c.table_has_short_names), c.row);
    }
}

// Most of these lines would be rejected without the help option, for example for the colour purple
// or zero threads. The help is decided after reading and duplicates but before values, gates and
// the unlock, which is why a repeated or unknown option still wins over it in the rejecting test.
TEST(Help, IsShownForEveryHelpSpellingWithoutValidatingValues) {
    const Args cases[] = {
        {"-h"},
        {"--help"},
        {"--h"},
        {"-qh"},
        {"filter", "--help"},
        {"--help", "--color=purple"},
        {"--help", "--format=xml"},
        {"--help", "--test-threads", "0"},
        {"--help", "--shuffle", "--fail-fast", "--shuffle-seed", "x"},
        {"--help", "-Z", "nonsense"},
        {"--help", "--ignored", "--include-ignored"},
        {"--help", "--logfile", "out.txt"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(Joined(args));
        const Parsed parsed = Parse(args, FixedEnvironment{{env_names::kShuffleSeed, "x"}});
        const auto* help = std::get_if<HelpShown>(&parsed.outcome);
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->write_status.ok());
        // Exact equality also shows that the --logfile line adds no deprecation warning to the
        // help.
        EXPECT_EQ(parsed.output, help_text("prog"));
    }
}

TEST(Help, UsesTheInvocationNameAndReportsWriteFailures) {
    MemorySink out;
    const ParseOutcome shown = parse_options({"/opt/bin/suite.exe", "-h"}, FixedEnvironment{}, out);
    ASSERT_TRUE(std::holds_alternative<HelpShown>(shown));
    // The full path is kept; it is not cut down to the file name.
    EXPECT_EQ(out.text(), help_text("/opt/bin/suite.exe"));

    class FailingSink final : public OutputSink {
      public:
        IoStatus write(std::string_view) override { return IoError{IoError::Kind::Os, "gone"}; }
        // Flushing succeeds, so the error found below can come from the write alone.
        IoStatus flush() override { return IoStatus::success(); }
    };
    FailingSink failing;
    const ParseOutcome failed = parse_options({"prog", "--help"}, FixedEnvironment{}, failing);
    // The outcome is still HelpShown when writing fails. The failure travels in write_status, so a
    // caller has to look there before treating the help as delivered.
    ASSERT_TRUE(std::holds_alternative<HelpShown>(failed));
    const IoStatus& status = std::get<HelpShown>(failed).write_status;
    ASSERT_FALSE(status.ok());
    // The sink's own description arrives unchanged.
    EXPECT_EQ(status.error().description, "gone");
}

TEST(Help, LeavesOutTheDeprecatedAliasButAcceptsIt) {
    const auto table = option_table();
    // Counts the hidden alias too, so adding or removing an option means changing this number.
    ASSERT_EQ(table.size(), 24u);
    // The alias stands last in the table. Together with the listed flag being off, this keeps it
    // out of the help, while the parsing tests show that it still sets no_capture.
    EXPECT_EQ(table.back().long_name, "nocapture");
    EXPECT_FALSE(table.back().listed);
    EXPECT_EQ(help_text("prog").find("--nocapture"), std::string::npos);
}

// Arbitrary bytes never crash the reader: every outcome is one of the three.
TEST(ParseOptions, ArbitraryBytesAreHandled) {
    // Broken or cut-off byte sequences, stray dashes and zero bytes. The two entries with a zero
    // byte give their length, because a plain literal would end at that byte.
    const std::string odd[] = {
        "-",
        "--",
        "---",
        "-\x80",
        "--\xff",
        "-\xe2\x82",
        "-\xed\xa0\x80",
        "-\xf4\x90\x80\x80",
        std::string("-\0q", 3),
        std::string("--\0", 3),
        "--=",
        "-Z\xff",
        "--skip=\xff",
    };
    // Pairs each entry with each other one and with itself, 169 in all, so odd bytes also turn up
    // as the value of an option before them.
    for (const std::string& first : odd) {
        for (const std::string& second : odd) {
            SCOPED_TRACE(Joined({first, second}));
            // The bootstrap variable is set so that a -Z entry gets as far as the check of its
            // value. An exception leaving the parser would fail the test.
            const Parsed parsed = Parse({first, second}, Bootstrap());
            // None of the entries spells a help option, so help here would mean that bytes were
            // misread. Options and an error are both fine.
            EXPECT_FALSE(std::holds_alternative<HelpShown>(parsed.outcome));
        }
    }
}

}  // namespace
}  // namespace run_front_end
