/*
 * Turns the argument vector and the environment into one RunOptions, a shown help or an error.
 * parse_options has the arguments sorted into Occurrences by the option table, answers --help at
 * once, and otherwise leaves the checking and combining to derive_options. Bad arguments come back
 * as a ParseError, while malformed variables end in raise_failure. Order matters: -Z is settled
 * first because the gated flags, shuffling and the machine-readable formats depend on it, and the
 * first error found is the one reported.
 */
#include "options.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "argument_reader.h"
#include "environment_names.h"
#include "help_text.h"
#include "number_parsing.h"
#include "option_table.h"
#include "run_front_end/failure_stop.h"

namespace run_front_end {

namespace {

// `what` is the bare name and `kind` the word after it: "json" and "format" give `The "json"
// format is only accepted ...`.
std::string unstable_only(std::string_view what, std::string_view kind) {
    return "The \"" + std::string(what) + "\" " + std::string(kind) +
           " is only accepted on the nightly compiler with -Z unstable-options";
}

// A switch variable is on when set to anything but "0" (an empty value included).
bool switch_variable(const Environment& env, std::string_view name) {
    const std::optional<std::string> value = env.get(name);
    return value.has_value() && *value != "0";
}

// Called only when -Z has unlocked it and no --shuffle-seed was given; otherwise even a malformed
// value goes unnoticed.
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
    // Exactly one of the two is set here, so testing `total` alone is enough to name the missing
    // variable first and the present one second.
    if (!total || !index) {
        raise_failure((total ? index_name : total_name) + " is not set, but " +
                      (total ? total_name : index_name) + " is: set both to run a shard.");
    }
    const auto number = [](const std::string& name, const std::string& value) {
        const UnsignedParse parsed = parse_unsigned_decimal(value);
        // A negative index such as -1 is let through so that it ends in the range message below,
        // which fits it better than "should be a number". A negative total gets no such exception.
        if (!parsed.ok() && !(name == env_names::kShardIndex && is_negative_whole_number(value)))
            raise_failure(name + " is `" + value + "`, should be a number.");
        // All ones is the largest 64-bit value, so whatever the total is, the check `index >=
        // total` catches it.
        return parsed.ok() ? parsed.value : ~std::uint64_t{0};  // a negative index is out of range
    };
    // Braced initializers are evaluated from left to right, so a malformed total is reported
    // before a malformed index.
    Shard shard{number(total_name, *total), number(index_name, *index)};
    // Must come before the range check: with a total of 0 every index would fail there, and the
    // message would blame the index.
    if (shard.total == 0)
        raise_failure(total_name + " is `" + *total + "`, should be at least 1.");
    // Positions count from 0, so a total of 4 accepts 0 to 3 and an index of 4 stops here.
    if (shard.index >= shard.total) {
        raise_failure(index_name + " is `" + *index + "`, should be below " + total_name + " (`" +
                      *total + "`).");
    }
    return shard;
}

// A time limit in whole seconds, at least 1, from the variable `name`; nothing when it is not
// set. Any other value stops the calling (main) thread with a failure report.
std::optional<std::uint64_t> seconds_variable(const Environment& env, std::string_view name) {
    const std::optional<std::string> value = env.get(name);
    if (!value)
        return std::nullopt;
    const UnsignedParse seconds = parse_unsigned_decimal(*value);
    if (!seconds.ok() || seconds.value == 0) {
        raise_failure(std::string(name) + " is `" + *value +
                      "`, should be a number of seconds, at least 1.");
    }
    constexpr std::uint64_t kLongest = 1'000'000'000;  // some 30 years: no clock overflows
    // A longer limit is shortened, not rejected: 5,000,000,000 seconds become 1,000,000,000.
    return seconds.value < kLongest ? seconds.value : kLongest;
}

// Fields not set here keep the defaults of RunOptions, and returning a ParseError drops whatever
// was filled in before it.
ParseOutcome derive_options(const Occurrences& seen, const Environment& env, OutputSink& out) {
    RunOptions options;

    bool unlocked = false;
    if (const std::string* unstable = seen.value(kUnstable)) {
        // Only the presence of the variable counts, not its value. It is tested before the text of
        // -Z, so without it a misspelled value also gets the nightly message.
        if (!env.get(env_names::kBootstrap)) {
            return ParseError{"the option `Z` is only accepted on the nightly compiler"};
        }
        if (*unstable != "unstable-options")
            return ParseError{"Unrecognized option to `Z`"};
        unlocked = true;
    }

    if (!unlocked) {
        // When several gated flags are given, the order of this list decides which one the message
        // names.
        for (const Entry gated :
             {kForceRunInProcess, kExcludeShouldPanic, kFailFast, kReportTime, kEnsureTime}) {
            if (seen.given(gated)) {
                return ParseError{unstable_only(option_table()[gated].long_name, "flag")};
            }
        }
    }
    options.force_run_in_process = seen.given(kForceRunInProcess);
    options.exclude_should_panic = seen.given(kExcludeShouldPanic);
    // A test engine asking for it needs no unlocking.
    options.fail_fast = seen.given(kFailFast) || env.get(env_names::kEngineFailFast) == "1";
    options.ensure_time = seen.given(kEnsureTime);
    // Enforcing the limits needs them as much as reporting does, so either flag loads them.
    // Without both, the threshold variables are not read and a malformed one cannot stop the run.
    if (seen.given(kReportTime) || seen.given(kEnsureTime)) {
        options.time_limits = read_time_limits(env);
    }

    // Without -Z the flag is an error, but the variable is merely ignored. With the flag given,
    // the variable is not consulted, so a "0" there does not switch shuffling off.
    if (seen.given(kShuffle)) {
        if (!unlocked)
            return ParseError{unstable_only("shuffle", "flag")};
        options.shuffle = true;
    } else if (unlocked) {
        options.shuffle = switch_variable(env, env_names::kShuffle);
    }

    // Follows the pattern of --shuffle, with one difference in failure: a malformed argument
    // returns a ParseError, while a malformed variable stops the thread.
    if (const std::string* seed = seen.value(kShuffleSeed)) {
        if (!unlocked)
            return ParseError{unstable_only("shuffle-seed", "option")};
        const UnsignedParse number = parse_unsigned_decimal(*seed);
        if (!number.ok()) {
            return ParseError{"argument for --shuffle-seed must be a number (error: " +
                              std::string(number.reason) + ")"};
        }
        options.shuffle_seed = number.value;
    } else if (unlocked) {
        options.shuffle_seed = shuffle_seed_variable(env);
    }

    const bool quiet = seen.given(kQuiet);
    options.exact = seen.given(kExact);
    options.list = seen.given(kList);
    options.skip = seen.values[kSkip];
    options.run_benchmarks = seen.given(kBench);
    // Tests are left out only when --bench stands without --test: no flag or --test alone runs
    // tests, --bench alone runs benchmarks, and both flags run both.
    options.run_tests = !seen.given(kBench) || seen.given(kTest);

    if (const std::string* logfile = seen.value(kLogfile))
        options.logfile = *logfile;

    // Include and Only are values of a single field, so without this check one flag would silently
    // override the other.
    if (seen.given(kIgnored) && seen.given(kIncludeIgnored)) {
        return ParseError{"the options --include-ignored and --ignored are mutually exclusive"};
    }
    if (seen.given(kIncludeIgnored)) {
        options.ignored_tests = IgnoredTests::Include;
    } else if (seen.given(kIgnored)) {
        options.ignored_tests = IgnoredTests::Only;
    }

    options.filters = seen.free_arguments;
    // A test engine's filter (its --test_filter) applies besides the free arguments.
    options.engine_filter = env.get(env_names::kEngineFilter);

    // Any of the three is enough, so no argument can turn capturing back on once the variable
    // switches it off.
    options.no_capture = seen.given(kNoCapture) || seen.given(kNocaptureAlias) ||
                         switch_variable(env, env_names::kCapture);

    if (const std::string* threads = seen.value(kTestThreads)) {
        const UnsignedParse number = parse_unsigned_decimal(*threads);
        if (!number.ok()) {
            return ParseError{"argument for --test-threads must be a number > 0 (error: " +
                              std::string(number.reason) + ")"};
        }
        // 0 parses as a number and so needs a check of its own. Without the option, test_threads
        // stays empty, which keeps "not given" apart from any count.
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

    if (const std::string* format = seen.value(kFormat)) {
        if (*format == "pretty") {
            options.format = ReportFormat::Pretty;
        } else if (*format == "terse") {
            options.format = ReportFormat::Terse;
        } else if (*format == "json" || *format == "junit") {
            // Only the two machine-readable formats are gated; an unknown name falls to the last
            // branch whether or not -Z was given.
            if (!unlocked)
                return ParseError{unstable_only(*format, "format")};
            options.format = *format == "json" ? ReportFormat::Json : ReportFormat::Junit;
        } else {
            return ParseError{"argument for --format must be pretty, terse, json or junit (was " +
                              *format + ")"};
        }
    } else {
        // The only place where --quiet has an effect: `--quiet --format=pretty` stays Pretty.
        options.format = quiet ? ReportFormat::Terse : ReportFormat::Pretty;
    }

    options.show_output = seen.given(kShowOutput);

    // A listing shows the whole selection; only a run is sharded.
    if (!options.list) {
        // Since these variables are read for runs alone, a malformed shard or timeout value cannot
        // stop a listing.
        options.shard = shard_variables(env);
        options.shard_status_file = env.get(env_names::kShardStatusFile);
        options.premature_exit_file = env.get(env_names::kPrematureExitFile);
        options.junit_file = env.get(env_names::kEngineJunitFile);
        options.engine_temp_dir = env.get(env_names::kEngineTempDir);
        options.undeclared_outputs_dir = env.get(env_names::kEngineOutputsDir);
        options.test_timeout_seconds = seconds_variable(env, env_names::kTestTimeout);
        options.engine_timeout_seconds = seconds_variable(env, env_names::kEngineTimeout);
    }

    // Placed after all checks, so a rejected command line produces no deprecation warning.
    if (options.logfile) {
        // The warning is advisory: a failure to write it must not stop the run.
        static_cast<void>(out.write("warning: `--logfile` is deprecated"));
        static_cast<void>(out.flush());
    }
    return options;
}

}  // namespace

ParseOutcome parse_options(const std::vector<std::string>& arguments, const Environment& env,
                           OutputSink& out) {
    const std::span<const OptionEntry> table = option_table();
    Occurrences seen;
    // An error in reading the arguments wins over --help, because it returns before the help is
    // looked at.
    if (std::optional<std::string> error = read_arguments(arguments, table, seen)) {
        return ParseError{std::move(*error)};
    }
    // Answered before derive_options, so a value rejected there, such as a wrong --color, does not
    // keep the help from showing.
    if (seen.given(kHelp)) {
        // An empty vector has no front element, hence the placeholder. Otherwise the view points
        // into `arguments`, which outlives the call.
        const std::string_view invocation_name =
            arguments.empty() ? std::string_view("...") : std::string_view(arguments.front());
        return HelpShown{print_help(invocation_name, out)};
    }
    return derive_options(seen, env, out);
}

}  // namespace run_front_end
