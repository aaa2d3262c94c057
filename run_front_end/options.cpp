/*
 * Turns the command line and the environment into run options, a parse error or a shown help text.
 * One option table serves both the parser and the help layout, and a position in it is also the
 * index of an option's recorded values. parse_options first lets read_arguments collect raw
 * occurrences without judging their values, then either prints the help or hands the occurrences
 * to derive_options, which interprets them. Mistakes on the command line come back as a
 * ParseError, while malformed seed or shard variables go through raise_failure.
 */
#include "options.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

#include "environment_names.h"
#include "failure_reports.h"
#include "number_parsing.h"
#include "utf8.h"

namespace run_front_end {

namespace {

// Positions in the option table, which is also the order of the help listing.
enum Entry : std::size_t {
    kIncludeIgnored,
    kIgnored,
    kForceRunInProcess,
    kExcludeShouldPanic,
    kTest,
    kBench,
    kList,
    kFailFast,
    kHelp,
    kLogfile,
    kNoCapture,
    kTestThreads,
    kSkip,
    kQuiet,
    kExact,
    kColor,
    kFormat,
    kShowOutput,
    kUnstable,
    kReportTime,
    kEnsureTime,
    kShuffle,
    kShuffleSeed,
    kNocaptureAlias,
    // Must stay last: it sizes both the option table and the per-entry lists in Occurrences, so a
    // new entry goes above it and gets its row in build_table.
    kEntryCount,
};

// Joins source lines the way descriptions are written: every line after the first is
// indented, which the help layout removes again.
std::string source_lines(std::initializer_list<std::string> lines) {
    std::string text;
    bool first = true;
    for (const std::string& line : lines) {
        if (!first) {
            text += '\n';
            // An empty line stays truly empty: {"a", "", "b"} becomes "a", a bare line break, then
            // a break, twelve blanks and "b".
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

// Ends in "and" without a blank because doctest_variable() continues the sentence on the next
// source line; the two are meant to be listed one after the other.
std::string unit_and_integration_variables() {
    return backquoted(env_names::kTimeUnit) + ", " + backquoted(env_names::kTimeIntegration) +
           " and";
}

std::string doctest_variable() {
    return backquoted(env_names::kTimeDoctest) + " environment variables.";
}

// Makes a listed flag with neither short name nor hint. Entries that need a short name or another
// kind are spelled out in build_table.
OptionEntry flag(std::string_view long_name, std::string description) {
    return {{}, long_name, OptionKind::Flag, {}, std::move(description), true};
}

OptionEntry value(std::string_view long_name, std::string_view hint, std::string description) {
    return {{}, long_name, OptionKind::Value, hint, std::move(description), true};
}

// Every entry is stored at its position in Entry.
std::array<OptionEntry, kEntryCount> build_table() {
    // The finders turn an array position straight into an Entry, so each row has to be assigned
    // through its own enumerator; a row in the wrong place would record one option's values under
    // another.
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
    table[kHelp] = {"h", "help", OptionKind::Flag, {}, "Display this message", true};
    table[kLogfile] = value("logfile", "PATH", "Write logs to the specified file (deprecated)");
    table[kNoCapture] =
        flag("no-capture", "don't capture stdout/stderr of each task, allow printing directly");
    table[kTestThreads] =
        value("test-threads", "n_threads", "Number of threads used for running tests in parallel");
    table[kSkip] = {{},
                    "skip",
                    OptionKind::RepeatableValue,
                    "FILTER",
                    "Skip tests whose names contain FILTER (this flag can be used multiple "
                    "times)",
                    true};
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
    // Has no long name, so error texts fall back to the short one. The hint is also the one value
    // that derive_options accepts for it.
    table[kUnstable] = {"Z",
                        {},
                        OptionKind::Value,
                        "unstable-options",
                        source_lines({"Enable nightly-only flags:",
                                      "unstable-options = Allow use of experimental features"}),
                        true};
    // The empty strings only shape the source text: wrap_words yields nothing for an empty line,
    // so the printed help shows no gap there. The line breaks between the other lines are kept.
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
    table[kNocaptureAlias] = flag("nocapture", "Deprecated, use `--no-capture`");
    // Hidden from the listing but still parsed. As it has its own position, giving `--nocapture`
    // together with `--no-capture` does not count as a repeated option; derive_options joins the
    // two.
    table[kNocaptureAlias].listed = false;
    return table;
}

// ---------------------------------------------------------------------------------------
// Reading the arguments

// The byte length of the UTF-8 character that starts at `at` (which must be inside
// `text`). A byte that does not begin a well-formed sequence counts as one character.
std::size_t character_length(std::string_view text, std::size_t at) {
    std::size_t end = at;
    // The decoder moves `end` past the character, and the condition is complete before `end - at`
    // is computed. The fallback of 1 keeps the cluster loop in read_arguments moving over
    // malformed bytes.
    return decode_utf8(text, end).valid ? end - at : 1;
}

// Decides in which column a name after two dashes is looked up, so `--h` finds the same entry as
// `-h`. It counts characters, not bytes: a single two-byte UTF-8 character passes, an empty name
// does not.
bool is_one_character(std::string_view name) {
    return !name.empty() && character_length(name, 0) == name.size();
}

// Returns the position of the entry with this short name. Entries without a short name are passed
// over, so they can never match.
std::optional<Entry> find_short(std::span<const OptionEntry> table, std::string_view name) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!table[i].short_name.empty() && table[i].short_name == name) {
            return static_cast<Entry>(i);
        }
    }
    return std::nullopt;
}

std::optional<Entry> find_long(std::span<const OptionEntry> table, std::string_view name) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The emptiness test matters: an argument such as `--=x` yields an empty name, which would
        // otherwise match the entry that has no long name.
        if (!table[i].long_name.empty() && table[i].long_name == name) {
            return static_cast<Entry>(i);
        }
    }
    return std::nullopt;
}

// True for both the single and the repeatable value kind, so the parser treats them alike until
// the final check for repeats.
bool takes_value(const OptionEntry& entry) {
    return entry.kind != OptionKind::Flag;
}

std::string quoted_name_error(std::string_view before, std::string_view name,
                              std::string_view after) {
    return std::string(before) + "'" + std::string(name) + "'" + std::string(after);
}

// What the arguments said, before any value is interpreted.
struct Occurrences {
    // One element per occurrence of each entry: its value, or empty for a flag.
    std::array<std::vector<std::string>, kEntryCount> values;
    // Arguments that are no options, in the order given; they become the filters.
    std::vector<std::string> free_arguments;

    // Presence is the length of the list, not its content, since a flag is recorded as an empty
    // string.
    bool given(Entry entry) const { return !values[entry].empty(); }
    // The first recorded value, or null when the option was not given. For options that are not
    // repeatable it is also the sole one, because read_arguments refuses a second. The pointer
    // leads into this object and is valid while the lists stay unchanged.
    const std::string* value(Entry entry) const {
        return values[entry].empty() ? nullptr : &values[entry].front();
    }
};

// Reads the arguments after element 0 into `seen`; returns the error text of the first
// problem, if any.
std::optional<std::string> read_arguments(const std::vector<std::string>& arguments,
                                          std::span<const OptionEntry> table, Occurrences& seen) {
    // Index of the first argument not yet consumed, shared by the loop and take_following.
    // Starting at 1 skips the invocation name and also makes an empty argument vector end the loop
    // at once.
    std::size_t next = 1;
    // Takes the next element as the value of `name`, if there is one.
    auto take_following = [&](std::string_view name, Entry entry) -> std::optional<std::string> {
        if (next >= arguments.size()) {
            return quoted_name_error("Argument to option ", name, " missing");
        }
        // The element is taken as it stands, even when it looks like an option: `--skip --list`
        // records "--list" as the value of skip and does not ask for a listing.
        seen.values[entry].push_back(arguments[next]);
        ++next;
        return std::nullopt;
    };

    while (next < arguments.size()) {
        const std::string_view argument = arguments[next];
        // Advanced before the argument is examined, so that take_following finds the element after
        // it.
        ++next;

        // An empty argument and a lone "-" are free arguments too. Past this test the argument has
        // at least two bytes, which makes reading argument[1] valid.
        if (argument.size() < 2 || argument.front() != '-') {
            seen.free_arguments.emplace_back(argument);
            continue;
        }
        // Everything after a bare "--" is a free argument, which lets a filter begin with a dash.
        if (argument == "--") {
            while (next < arguments.size()) {
                seen.free_arguments.push_back(arguments[next]);
                ++next;
            }
            break;
        }

        if (argument[1] == '-') {
            const std::string_view body = argument.substr(2);
            // Splits at the first equals sign only: `--skip=a=b` gives the name "skip" and the
            // value "a=b". Without one, the whole body is the name.
            const std::size_t equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            // Keeps "no value attached" apart from "an empty value attached": `--logfile=` records
            // an empty string, while `--logfile` takes the next argument.
            std::optional<std::string_view> attached;
            if (equals != std::string_view::npos)
                attached = body.substr(equals + 1);

            const std::optional<Entry> entry =
                is_one_character(name) ? find_short(table, name) : find_long(table, name);
            if (!entry)
                return quoted_name_error("Unrecognized option: ", name, "");
            if (!takes_value(table[*entry])) {
                if (attached) {
                    return quoted_name_error("Option ", name, " does not take an argument");
                }
                // An empty string marks one occurrence of the flag; given() and the check for
                // repeats count these.
                seen.values[*entry].emplace_back();
            } else if (attached) {
                seen.values[*entry].emplace_back(*attached);
            } else if (auto error = take_following(name, *entry)) {
                return error;
            }
            continue;
        }

        // A cluster of short names.
        std::size_t at = 1;
        // Walks the names one character at a time. Flags can be joined, as in `-qh`; the first
        // name that takes a value ends the cluster, as in `-qZunstable-options`, where Z gets the
        // rest.
        while (at < argument.size()) {
            const std::size_t length = character_length(argument, at);
            const std::string_view name = argument.substr(at, length);
            at += length;
            const std::optional<Entry> entry = find_short(table, name);
            if (!entry)
                return quoted_name_error("Unrecognized option: ", name, "");
            if (!takes_value(table[*entry])) {
                seen.values[*entry].emplace_back();
                continue;
            }
            // The rest of the argument is the value without further splitting, so `-Z=x` records
            // "=x". The next argument is used when nothing is left in this one.
            if (at < argument.size()) {
                seen.values[*entry].emplace_back(argument.substr(at));
            } else if (auto error = take_following(name, *entry)) {
                return error;
            }
            // The value has used up the rest of the argument, so none of it may be read as further
            // names.
            break;
        }
    }

    // Runs after the whole command line is read, so an unknown option or a missing value is
    // reported before a repeat. Flags count as well: `-qq` is an error. Among several repeated
    // options the first in table order is named.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const OptionEntry& entry = table[i];
        if (entry.kind != OptionKind::RepeatableValue && seen.values[i].size() > 1) {
            const std::string_view name =
                entry.long_name.empty() ? entry.short_name : entry.long_name;
            return quoted_name_error("Option ", name, " given more than once");
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Deriving the options

std::string unstable_only(std::string_view what, std::string_view kind) {
    // With "shuffle" and "flag" the text starts: The "shuffle" flag is only accepted.
    return "The \"" + std::string(what) + "\" " + std::string(kind) +
           " is only accepted on the nightly compiler with -Z unstable-options";
}

// A switch variable is on when set to anything but "0" (an empty value included).
bool switch_variable(const Environment& env, std::string_view name) {
    const std::optional<std::string> value = env.get(name);
    return value.has_value() && *value != "0";
}

// The seed from the environment, or nothing when the variable is unset. Unlike a bad
// `--shuffle-seed` argument, which is returned as a ParseError, a bad value here is raised as a
// failure; reading seed.value afterwards relies on that call not returning.
std::optional<std::uint64_t> shuffle_seed_variable(const Environment& env) {
    const std::string_view name = env_names::kShuffleSeed;
    const std::optional<std::string> value = env.get(name);
    if (!value)
        return std::nullopt;
    const UnsignedParse seed = parse_unsigned_decimal(*value);
    if (!seed.ok()) {
        raise_failure(std::string(name) + " is `" + *value + "`, should be a number.");
    }
    return seed.value;
}

// The shard of a run from the sharding variables: nothing when neither is set. A value that
// is not a number, a total of 0, an index not below the total, or one variable without the
// other stops the calling (main) thread with a failure report.
std::optional<Shard> shard_variables(const Environment& env) {
    const std::string total_name = env_names::kTotalShards;
    const std::string index_name = env_names::kShardIndex;
    const std::optional<std::string> total = env.get(total_name);
    const std::optional<std::string> index = env.get(index_name);
    if (!total && !index)
        return std::nullopt;
    // Exactly one of the two is set here, and the message names the missing variable first. The
    // dereferences below depend on this branch not coming back.
    if (!total || !index) {
        raise_failure((total ? index_name : total_name) + " is not set, but " +
                      (total ? total_name : index_name) + " is: set both to run a shard.");
    }
    const auto number = [](const std::string& name, const std::string& value) {
        const UnsignedParse parsed = parse_unsigned_decimal(value);
        if (!parsed.ok())
            raise_failure(name + " is `" + value + "`, should be a number.");
        return parsed.value;
    };
    // Braced initializers are evaluated from left to right, so when both values are malformed the
    // total is the one reported.
    Shard shard{number(total_name, *total), number(index_name, *index)};
    // Checked before the index, since no index is below 0: with a total of 0 the next check would
    // blame the index instead.
    if (shard.total == 0)
        raise_failure(total_name + " is `" + *total + "`, should be at least 1.");
    // Indexes count from zero: a total of 3 allows 0, 1 and 2.
    if (shard.index >= shard.total) {
        raise_failure(index_name + " is `" + *index + "`, should be below " + total_name + " (`" +
                      *total + "`).");
    }
    return shard;
}

// Interprets the recorded occurrences in a fixed order and returns at the first problem, so the
// order of the checks decides which of several mistakes is reported. The unlocking by `-Z` comes
// first because later steps depend on it.
ParseOutcome derive_options(const Occurrences& seen, const Environment& env, OutputSink& out) {
    RunOptions options;

    bool unlocked = false;
    if (const std::string* unstable = seen.value(kUnstable)) {
        // The presence of the variable is enough; its value is not looked at. This is tested
        // before the value of `-Z`, so without the variable even a misspelled value gets this
        // message.
        if (!env.get(env_names::kBootstrap)) {
            return ParseError{"the option `Z` is only accepted on the nightly compiler"};
        }
        if (*unstable != "unstable-options")
            return ParseError{"Unrecognized option to `Z`"};
        unlocked = true;
    }

    if (!unlocked) {
        // These flags share one gate and are reported in the order of this list, not in that of
        // the command line. Shuffling, its seed and the json and junit formats are gated where
        // they are read.
        for (const Entry gated :
             {kForceRunInProcess, kExcludeShouldPanic, kFailFast, kReportTime, kEnsureTime}) {
            if (seen.given(gated)) {
                return ParseError{unstable_only(option_table()[gated].long_name, "flag")};
            }
        }
    }
    options.force_run_in_process = seen.given(kForceRunInProcess);
    options.exclude_should_panic = seen.given(kExcludeShouldPanic);
    options.fail_fast = seen.given(kFailFast);
    options.ensure_time = seen.given(kEnsureTime);
    // Either timing flag brings in the limits; without both, the time variables are not read here
    // at all.
    if (seen.given(kReportTime) || seen.given(kEnsureTime)) {
        options.time_limits = read_time_limits(env);
    }

    if (seen.given(kShuffle)) {
        if (!unlocked)
            return ParseError{unstable_only("shuffle", "flag")};
        options.shuffle = true;
    } else if (unlocked) {
        // The environment can turn shuffling on only after unlocking. Otherwise its variable is
        // ignored without an error, whereas the flag would be refused.
        options.shuffle = switch_variable(env, env_names::kShuffle);
    }

    if (const std::string* seed = seen.value(kShuffleSeed)) {
        if (!unlocked)
            return ParseError{unstable_only("shuffle-seed", "option")};
        const UnsignedParse number = parse_unsigned_decimal(*seed);
        if (!number.ok()) {
            return ParseError{"argument for --shuffle-seed must be a number (error: " +
                              std::string(number.reason) + ")"};
        }
        // Sets the seed alone; options.shuffle keeps what was decided above. An explicit seed also
        // means that the seed variable is not read, so a malformed one does no harm then.
        options.shuffle_seed = number.value;
    } else if (unlocked) {
        options.shuffle_seed = shuffle_seed_variable(env);
    }

    const bool quiet = seen.given(kQuiet);
    options.exact = seen.given(kExact);
    options.list = seen.given(kList);
    options.skip = seen.values[kSkip];
    options.run_benchmarks = seen.given(kBench);
    // Tests are on unless `--bench` is given alone: no flag runs tests only, `--bench` benchmarks
    // only, and `--bench --test` both.
    options.run_tests = !seen.given(kBench) || seen.given(kTest);

    if (const std::string* logfile = seen.value(kLogfile))
        options.logfile = *logfile;

    if (seen.given(kIgnored) && seen.given(kIncludeIgnored)) {
        return ParseError{"the options --include-ignored and --ignored are mutually exclusive"};
    }
    if (seen.given(kIncludeIgnored)) {
        options.ignored_tests = IgnoredTests::Include;
    } else if (seen.given(kIgnored)) {
        options.ignored_tests = IgnoredTests::Only;
    }

    options.filters = seen.free_arguments;

    // Any one of the three turns capturing off, and none of them needs unlocking. The variable
    // follows the switch rule, so "0" leaves capturing on.
    options.no_capture = seen.given(kNoCapture) || seen.given(kNocaptureAlias) ||
                         switch_variable(env, env_names::kCapture);

    if (const std::string* threads = seen.value(kTestThreads)) {
        const UnsignedParse number = parse_unsigned_decimal(*threads);
        if (!number.ok()) {
            return ParseError{"argument for --test-threads must be a number > 0 (error: " +
                              std::string(number.reason) + ")"};
        }
        // Zero parses as a number, so it needs a refusal of its own.
        if (number.value == 0)
            return ParseError{"argument for --test-threads must not be 0"};
        options.test_threads = number.value;
    }

    if (const std::string* color = seen.value(kColor)) {
        if (*color == "auto") {
            options.color = ColorMode::Auto;
        } else if (*color == "always") {
            options.color = ColorMode::Always;
        } else if (*color == "never") {
            options.color = ColorMode::Never;
        } else {
            return ParseError{"argument for --color must be auto, always, or never (was " + *color +
                              ")"};
        }
    }

    // An explicit format wins over `--quiet`: `-q --format=pretty` gives the pretty form. Quiet
    // counts only when no format is given.
    if (const std::string* format = seen.value(kFormat)) {
        if (*format == "pretty") {
            options.format = ReportFormat::Pretty;
        } else if (*format == "terse") {
            options.format = ReportFormat::Terse;
        } else if (*format == "json" || *format == "junit") {
            if (!unlocked)
                return ParseError{unstable_only(*format, "format")};
            options.format = *format == "json" ? ReportFormat::Json : ReportFormat::Junit;
        } else {
            return ParseError{"argument for --format must be pretty, terse, json or junit (was " +
                              *format + ")"};
        }
    } else {
        options.format = quiet ? ReportFormat::Terse : ReportFormat::Pretty;
    }

    options.show_output = seen.given(kShowOutput);

    // A listing shows the whole selection; only a run is sharded.
    if (!options.list) {
        // Because this is skipped for a listing, malformed shard variables cannot stop `--list`.
        options.shard = shard_variables(env);
        options.shard_status_file = env.get(env_names::kShardStatusFile);
    }

    // Placed after the last check that can return an error, so a refused command line does not
    // print the warning.
    if (options.logfile) {
        // The warning is advisory: a failure to write it must not stop the run.
        static_cast<void>(out.write("warning: `--logfile` is deprecated"));
        static_cast<void>(out.flush());
    }
    return options;
}

// ---------------------------------------------------------------------------------------
// Help

constexpr std::size_t kDescriptionColumn = 24;
// In bytes, like the column above. Wrapped description lines therefore end by column 78 (24 + 54),
// unless a single word is longer than 54.
constexpr std::size_t kDescriptionWidth = 54;

// Counts line breaks as blanks too, which lets trim remove them at both ends of a description.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Packs the words of one source line greedily into lines of at most `width` bytes.
void wrap_words(std::string_view line, std::size_t width, std::vector<std::string>& lines) {
    std::string current;
    std::size_t at = 0;
    while (at < line.size()) {
        if (is_blank(line[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < line.size() && !is_blank(line[at]))
            ++at;
        const std::string_view word = line.substr(start, at - start);
        // The first word of a line is taken whatever its length, so a word wider than `width` is
        // never split and stands on a line of its own.
        if (current.empty()) {
            current = word;
        } else if (current.size() + 1 + word.size() <= width) {
            current += ' ';
            current += word;
        } else {
            lines.push_back(std::move(current));
            current = word;
        }
    }
    if (!current.empty())
        lines.push_back(std::move(current));
}

// Wraps each source line by itself, so the breaks written in a description survive and words never
// flow across them. Source lines without words leave no output line, and an empty description
// gives an empty vector.
std::vector<std::string> wrap_description(std::string_view description) {
    std::vector<std::string> lines;
    std::string_view rest = trim(description);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        wrap_words(line, kDescriptionWidth, lines);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

std::string option_listing() {
    const std::span<const OptionEntry> table = option_table();
    bool has_short_names = false;
    // Looks at the whole table, so that rows without a short name leave room for one and the long
    // names line up.
    for (const OptionEntry& entry : table)
        has_short_names |= !entry.short_name.empty();

    std::string listing;
    bool first = true;
    for (const OptionEntry& entry : table) {
        if (!entry.listed)
            continue;
        // help_row returns no closing line break, so the rows are separated here and the last one
        // is closed after the loop.
        if (!first)
            listing += '\n';
        listing += help_row(entry, has_short_names);
        first = false;
    }
    listing += '\n';
    return listing;
}

// One entry of the test-marking section: the explanation lines continue under the column
// where the first one began.
std::string marking_entry(std::string_view marking, std::initializer_list<std::string_view> lines) {
    const std::string head = "    `" + std::string(marking) + "` - ";
    // As wide as the head, which lines up the continuation: for `TEST(name)` the head is 5 + 10 +
    // 4 = 19 bytes, so later lines start after 19 blanks.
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

// The text below the option rows. It starts with two line breaks because option_listing has
// already ended its last row, which leaves two empty lines between them.
std::string long_help() {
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

// Lays out one row: names and hint on the left, the wrapped description from column 24 on. The
// result has no closing line break, which is left to the caller.
std::string help_row(const OptionEntry& entry, bool table_has_short_names) {
    std::string row = "    ";
    if (!entry.short_name.empty()) {
        row += '-';
        row += entry.short_name;
        // A lone short name is followed by one blank and its hint: "    -Z unstable-options" is 23
        // bytes and so just leaves a blank before the description.
        row += entry.long_name.empty() ? " " : ", ";
    } else if (table_has_short_names) {
        // Four blanks stand in for a one-byte short name with its dash, comma and blank, as in
        // "-h, ".
        row += "    ";
    }
    if (!entry.long_name.empty()) {
        row += "--";
        row += entry.long_name;
        row += ' ';
    }
    if (takes_value(entry))
        row += entry.hint;

    const std::string indent(kDescriptionColumn, ' ');
    // A row that reaches the column pushes its description to the next line. `--include-ignored`
    // takes 8 + 2 + 15 + 1 = 26 bytes and does so, while the help row with 15 is padded to 24.
    // Exactly 24 counts as too long, or a hint could touch the description.
    if (row.size() >= kDescriptionColumn) {
        row += '\n';
        row += indent;
    } else {
        row.resize(kDescriptionColumn, ' ');
    }

    bool first = true;
    for (const std::string& line : wrap_description(entry.description)) {
        if (!first) {
            row += '\n';
            row += indent;
        }
        row += line;
        first = false;
    }
    return row;
}

// The table is built on the first call and then lives as long as the program, so the returned span
// stays valid. Positions in it are the values of Entry.
std::span<const OptionEntry> option_table() {
    static const std::array<OptionEntry, kEntryCount> table = build_table();
    return table;
}

std::string help_text(std::string_view invocation_name) {
    std::string text = "Usage: " + std::string(invocation_name) + " [OPTIONS] [FILTERS...]\n";
    text += "\nOptions:\n";
    text += option_listing();
    text += long_help();
    return text;
}

IoStatus print_help(std::string_view invocation_name, OutputSink& out) {
    RFE_TRY(out.write(help_text(invocation_name)));
    return out.flush();
}

// Reads, then shows help or derives. `arguments` includes the invocation name as element 0. `out`
// receives the help text or the logfile warning; errors are returned, not written here.
ParseOutcome parse_options(const std::vector<std::string>& arguments, const Environment& env,
                           OutputSink& out) {
    const std::span<const OptionEntry> table = option_table();
    Occurrences seen;
    if (std::optional<std::string> error = read_arguments(arguments, table, seen)) {
        return ParseError{std::move(*error)};
    }
    // Help comes after reading but before interpretation: `--help --color=purple` still shows the
    // help, while `--help` next to an unknown option is an error.
    if (seen.given(kHelp)) {
        const std::string_view invocation_name =
            arguments.empty() ? std::string_view("...") : std::string_view(arguments.front());
        // The outcome of the printing travels inside HelpShown, so a failed write is not lost.
        return HelpShown{print_help(invocation_name, out)};
    }
    return derive_options(seen, env, out);
}

}  // namespace run_front_end
