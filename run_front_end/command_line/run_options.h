#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "time_limits.h"

namespace run_front_end {

enum class ReportFormat { Pretty, Terse, Json, Junit };
enum class ColorMode { Auto, Always, Never };
enum class IgnoredTests { Exclude, Include, Only };

// One of several shards of a run: of the selection in table order, the tests at positions
// index, index + total, index + 2 * total, ...
struct Shard {
    std::uint64_t total = 1;
    std::uint64_t index = 0;

    bool operator==(const Shard&) const = default;
};

// Everything the command line and the environment decide about a run. Built once by
// parse_options and read-only afterwards.
struct RunOptions {
    bool list = false;
    std::vector<std::string> filters;
    // A test engine's filter (TESTBRIDGE_TEST_ONLY), with the meaning of a free argument; a
    // test must match it besides the free arguments.
    std::optional<std::string> engine_filter;
    bool exact = false;
    std::vector<std::string> skip;
    IgnoredTests ignored_tests = IgnoredTests::Exclude;
    bool exclude_should_panic = false;
    bool force_run_in_process = false;
    bool run_tests = true;
    bool run_benchmarks = false;
    std::optional<std::string> logfile;
    bool no_capture = false;
    ColorMode color = ColorMode::Auto;
    ReportFormat format = ReportFormat::Pretty;
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;
    std::optional<std::uint64_t> test_threads;
    std::optional<TimeLimits> time_limits;
    bool ensure_time = false;
    bool show_output = false;
    bool fail_fast = false;
    std::optional<Shard> shard;                    // runs only: the sharding variables
    std::optional<std::string> shard_status_file;  // created to say sharding is supported
    // Runs only: created before the first test, removed after a normal end, so that an outer
    // runner sees an end before that.
    std::optional<std::string> premature_exit_file;
    // Runs only: the directories a test engine gives for a test's files (TEST_TMPDIR,
    // TEST_UNDECLARED_OUTPUTS_DIR).
    std::optional<std::string> engine_temp_dir;
    std::optional<std::string> undeclared_outputs_dir;
    // Runs only: where a test engine wants the run's JUnit document (XML_OUTPUT_FILE), written
    // besides the report the format chooses.
    std::optional<std::string> junit_file;
    // Runs only: a test still running this many seconds after its launch fails, and the run
    // ends (TESTRUN_TEST_TIMEOUT).
    std::optional<std::uint64_t> test_timeout_seconds;
    // Runs only: the time limit a test engine set for the whole run (TEST_TIMEOUT), before
    // which the run closes its report, failing the tests still running.
    std::optional<std::uint64_t> engine_timeout_seconds;

    bool operator==(const RunOptions&) const = default;
};

}  // namespace run_front_end
