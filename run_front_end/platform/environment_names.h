#pragma once

// The names of the environment variables the run front end reads, one name per role.
namespace run_front_end::env_names {

inline constexpr const char* kBootstrap = "TESTRUN_UNSTABLE";
inline constexpr const char* kCapture = "TESTRUN_NOCAPTURE";
inline constexpr const char* kShuffle = "TESTRUN_SHUFFLE";
inline constexpr const char* kShuffleSeed = "TESTRUN_SHUFFLE_SEED";
inline constexpr const char* kThreadCount = "TESTRUN_THREADS";
inline constexpr const char* kStackSize = "TESTRUN_MIN_STACK";
inline constexpr const char* kBacktrace = "TESTRUN_BACKTRACE";
inline constexpr const char* kTimeUnit = "TESTRUN_TIME_UNIT";
inline constexpr const char* kTimeIntegration = "TESTRUN_TIME_INTEGRATION";
inline constexpr const char* kTimeDoctest = "TESTRUN_TIME_DOCTEST";
inline constexpr const char* kTestTimeout = "TESTRUN_TEST_TIMEOUT";

// The test-sharding protocol of distributed build and test engines: fixed names.
inline constexpr const char* kTotalShards = "TEST_TOTAL_SHARDS";
inline constexpr const char* kShardIndex = "TEST_SHARD_INDEX";
inline constexpr const char* kShardStatusFile = "TEST_SHARD_STATUS_FILE";
// The time limit a test engine sets for the whole run, in seconds.
inline constexpr const char* kEngineTimeout = "TEST_TIMEOUT";
// What a test engine asks of the run: a filter of its own (its --test_filter), and a stop at
// the first failure.
inline constexpr const char* kEngineFilter = "TESTBRIDGE_TEST_ONLY";
inline constexpr const char* kEngineFailFast = "TESTBRIDGE_TEST_RUNNER_FAIL_FAST";
// The directories a test engine gives: one for temporary files, one for files to keep.
inline constexpr const char* kEngineTempDir = "TEST_TMPDIR";
inline constexpr const char* kEngineOutputsDir = "TEST_UNDECLARED_OUTPUTS_DIR";
// Where a test engine wants the run's JUnit document, besides the report on standard output.
inline constexpr const char* kEngineJunitFile = "XML_OUTPUT_FILE";
// The outer-runner protocol for runs that end early: a file that exists while the run does.
inline constexpr const char* kPrematureExitFile = "TEST_PREMATURE_EXIT_FILE";

}  // namespace run_front_end::env_names
