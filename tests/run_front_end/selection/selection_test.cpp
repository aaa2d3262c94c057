/*
 * Checks how run options and a descriptor table become the list of tests to run and the order they
 * run in. select_tests applies filters, skips and the ignore and should-panic rules,
 * select_for_run adds the split into tests and benchmarks, the shard and the filtered-out count,
 * and choose_shuffle_seed and shuffle_order settle the order. Most tests walk a local table of
 * cases, build fresh RunOptions for each one and print the case's description on a mismatch.
 * Expected names are compared as ordered vectors, so a right set in the wrong order also fails.
 */
#include "selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "run_front_end/failure_stop.h"
#include "suite_table_doubles.h"

namespace run_front_end {
namespace {

using namespace suite_table_doubles;

// Reduces descriptors to their names so that a whole selection compares in one EXPECT_EQ. The
// views own no characters, and callers pass temporary vectors such as the result of select_tests,
// so the storage behind the names has to outlive the returned vector.
std::vector<std::string_view> names_of(const std::vector<TestDescriptor>& tests) {
    std::vector<std::string_view> names;
    for (const TestDescriptor& test : tests)
        names.push_back(test.name);
    return names;
}

// One row of the filter test. A name has to match at least one filter, unless there are none, and
// must match no skip; exact switches both lists from substring to whole-name matching.
struct FilterCase {
    std::string_view description;
    std::vector<std::string> filters;
    std::vector<std::string> skip;
    bool exact;
    std::vector<std::string_view> expected;
};

// The empty string shows how the two modes differ: as a substring it occurs in every name, so an
// empty filter keeps all three tests and an empty skip drops all three, while under exact matching
// it equals none of them.
TEST(SelectTestsTest, FiltersAndSkipsKeepTableOrder) {
    const FilterCase cases[] = {
        {"no filters, no skips", {}, {}, false, {kRetry, kDispatch, kScoped}},
        {"substring in every name", {"refresh"}, {}, false, {kRetry, kDispatch, kScoped}},
        {"substring in one name", {"ui_scoped"}, {}, false, {kScoped}},
        {"any of several filters", {"f5", "handles"}, {}, false, {kRetry, kDispatch}},
        {"matching is case-sensitive", {"REFRESH"}, {}, false, {}},
        {"a prefix is no exact match", {"dashboard_refresh_ui"}, {}, true, {}},
        {"a whole name matches exactly", {std::string(kDispatch)}, {}, true, {kDispatch}},
        {"the empty filter matches every name", {""}, {}, false, {kRetry, kDispatch, kScoped}},
        {"the empty filter matches no name exactly", {""}, {}, true, {}},
        {"skip by substring", {"refresh"}, {"tests_"}, false, {kScoped}},
        {"skip without filters", {}, {"f5", "ui_"}, false, {kRetry}},
        {"exact skip ignores substrings", {}, {"tests_"}, true, {kRetry, kDispatch, kScoped}},
        {"exact skip removes whole names", {}, {std::string(kRetry)}, true, {kDispatch, kScoped}},
        {"the empty skip removes everything", {}, {""}, false, {}},
    };
    for (const FilterCase& c : cases) {
        RunOptions options;
        options.filters = c.filters;
        options.skip = c.skip;
        options.exact = c.exact;
        EXPECT_EQ(names_of(select_tests(options, kSuiteTable)), c.expected) << c.description;
    }
}

// Free filters are alternatives to each other, but the engine filter is a further condition on
// top. With {"f5", "handles"} the free filters alone would keep kRetry and kDispatch, and the
// engine filter "f5" then leaves only kDispatch. The exact flag governs the engine filter too.
TEST(SelectTestsTest, AnEngineFilterAppliesBesideTheFreeFilters) {
    const struct {
        const char* description;
        std::vector<std::string> filters;
        std::string engine_filter;
        bool exact;
        std::vector<std::string_view> expected;
    } cases[] = {
        {"alone, by substring", {}, "ui_", false, {kScoped}},
        {"with free filters, both apply", {"f5", "handles"}, "f5", false, {kDispatch}},
        {"nothing matches both", {"ui_"}, "f5", false, {}},
        {"exact, a whole name", {}, std::string(kRetry), true, {kRetry}},
    };
    for (const auto& c : cases) {
        RunOptions options;
        options.filters = c.filters;
        options.engine_filter = c.engine_filter;
        options.exact = c.exact;
        EXPECT_EQ(names_of(select_tests(options, kSuiteTable)), c.expected) << c.description;
    }
}

// Sets a message along with the flag, so a test can check that clearing the flag in a selected
// copy leaves the message in place.
TestDescriptor ignored_test(std::string_view name) {
    TestDescriptor descriptor = plain_test(name);
    descriptor.ignore = true;
    descriptor.ignore_message = "not yet";
    return descriptor;
}

TestDescriptor panicking_test(std::string_view name, FailureExpectation expectation) {
    TestDescriptor descriptor = plain_test(name);
    descriptor.should_panic = expectation;
    return descriptor;
}

// Holds a plain test, an ignored one and both kinds of failure expectation. The last entry gets
// only its ignore flag here, because ignored_test sets no expectation.
const std::vector<TestDescriptor> kMixedTable = {
    plain_test("a_plain"),
    ignored_test("b_ignored"),
    panicking_test("c_expects_failure", {FailureExpectation::Expected, {}}),
    panicking_test("d_expects_text", {FailureExpectation::ExpectedWithText, "boom"}),
    ignored_test("e_ignored_expects_failure"),
};

// Pairs a name with its ignore flag, since the ignored-tests modes differ in the flag they leave
// on a test as well as in which tests they keep. The defaulted equality lets whole vectors be
// compared, and the stream operator gives readable output when they differ.
struct ExpectedEntry {
    std::string_view name;
    bool ignore;

    friend bool operator==(const ExpectedEntry&, const ExpectedEntry&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ExpectedEntry& entry) {
        return out << entry.name << (entry.ignore ? " (ignored)" : "");
    }
};

// Crosses should-panic exclusion with the three ignored-test modes. Exclude does not drop ignored
// tests: they stay in the result with the flag set. Include and Only both return their tests with
// the flag cleared.
TEST(SelectTestsTest, ShouldPanicExclusionAndIgnoredHandling) {
    std::vector<TestDescriptor> table = kMixedTable;
    // Makes the last entry both ignored and failure-expecting, which is where the two rules meet.
    // With exclusion on and IgnoredTests::Only, b and e are the ignored tests, e falls to the
    // exclusion, and b alone remains.
    table[4].should_panic = {FailureExpectation::Expected, {}};
    const struct {
        std::string_view description;
        bool exclude_should_panic;
        IgnoredTests ignored;
        std::vector<ExpectedEntry> expected;
    } cases[] = {
        {"exclude keeps ignored tests flagged",
         false,
         IgnoredTests::Exclude,
         {{"a_plain", false},
          {"b_ignored", true},
          {"c_expects_failure", false},
          {"d_expects_text", false},
          {"e_ignored_expects_failure", true}}},
        {"include clears every ignore flag",
         false,
         IgnoredTests::Include,
         {{"a_plain", false},
          {"b_ignored", false},
          {"c_expects_failure", false},
          {"d_expects_text", false},
          {"e_ignored_expects_failure", false}}},
        {"only keeps the ignored tests, unflagged",
         false,
         IgnoredTests::Only,
         {{"b_ignored", false}, {"e_ignored_expects_failure", false}}},
        {"should-panic exclusion removes both expectation kinds",
         true,
         IgnoredTests::Exclude,
         {{"a_plain", false}, {"b_ignored", true}}},
        {"should-panic exclusion comes before ignored-only",
         true,
         IgnoredTests::Only,
         {{"b_ignored", false}}},
    };
    for (const auto& c : cases) {
        RunOptions options;
        options.exclude_should_panic = c.exclude_should_panic;
        options.ignored_tests = c.ignored;
        std::vector<ExpectedEntry> selected;
        for (const TestDescriptor& test : select_tests(options, table)) {
            // The entries are compared after the loop, when the vector returned by select_tests is
            // gone, so they can rely only on name characters stored outside that vector.
            selected.push_back({test.name, test.ignore});
        }
        EXPECT_EQ(selected, c.expected) << c.description;
    }
}

// An empty result is a normal outcome and raises no failure: none of the three suite tests is
// ignored, so all three count as filtered out.
TEST(SelectTestsTest, OnlyIgnoredWithNothingIgnoredSelectsNothing) {
    RunOptions options;
    options.ignored_tests = IgnoredTests::Only;
    const RunSelection selection = select_for_run(options, kSuiteTable);
    EXPECT_EQ(selection.selected_count(), 0u);
    EXPECT_EQ(selection.filtered_out, 3u);
}

TEST(SelectTestsTest, CopiesChangeOnlyTheIgnoreFlagAndTheTableStaysUntouched) {
    const std::vector<TestDescriptor> table = {ignored_test("x")};
    RunOptions options;
    options.ignored_tests = IgnoredTests::Include;
    const std::vector<TestDescriptor> selected = select_tests(options, table);
    // Stops the test here if the size is wrong, because selected[0] below would be undefined on an
    // empty vector.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_TRUE(table[0].ignore);
    // The expectation starts as the table's own entry and changes just the flag, so the
    // comparisons below check the other listed fields against the source.
    TestDescriptor expected = table[0];
    expected.ignore = false;
    const TestDescriptor& copy = selected[0];
    EXPECT_EQ(copy.name, expected.name);
    EXPECT_EQ(copy.ignore, expected.ignore);
    EXPECT_EQ(copy.ignore_message, expected.ignore_message);
    EXPECT_EQ(copy.should_panic, expected.should_panic);
    EXPECT_EQ(copy.test_kind, expected.test_kind);
    EXPECT_EQ(copy.source_path, expected.source_path);
    EXPECT_EQ(copy.start_line, expected.start_line);
    EXPECT_EQ(copy.end_col, expected.end_col);
    EXPECT_EQ(copy.runner.test, expected.runner.test);
}

// Benchmarks move to their own list only when run_benchmarks is set; otherwise they stay among the
// tests at their table positions. The run_tests option does not empty the test list. For the
// filter "a", alpha, beta and gamma match and neither benchmark name contains the letter, so 5 - 3
// = 2 are filtered out.
TEST(SelectForRunTest, SplitsTestsFromBenchmarksAndCountsFilteredOut) {
    const std::vector<TestDescriptor> table = {plain_test("alpha"), benchmark("bench_one"),
                                               plain_test("beta"), benchmark("bench_two"),
                                               plain_test("gamma")};
    const struct {
        std::string_view description;
        std::vector<std::string> filters;
        bool run_tests;
        bool run_benchmarks;
        std::vector<std::string_view> tests;
        std::vector<std::string_view> benchmarks;
        std::size_t filtered_out;
    } cases[] = {
        {"benchmarks run as tests in place",
         {},
         true,
         false,
         {"alpha", "bench_one", "beta", "bench_two", "gamma"},
         {},
         0},
        {"benchmarks apart when they are run",
         {},
         true,
         true,
         {"alpha", "beta", "gamma"},
         {"bench_one", "bench_two"},
         0},
        {"tests stay selected when only benchmarks run",
         {},
         false,
         true,
         {"alpha", "beta", "gamma"},
         {"bench_one", "bench_two"},
         0},
        {"filtered out is the table minus the selection",
         {"a"},
         true,
         true,
         {"alpha", "beta", "gamma"},
         {},
         2},
        {"nothing selected", {"zzz"}, true, false, {}, {}, 5},
    };
    for (const auto& c : cases) {
        RunOptions options;
        options.filters = c.filters;
        options.run_tests = c.run_tests;
        options.run_benchmarks = c.run_benchmarks;
        const RunSelection selection = select_for_run(options, table);
        EXPECT_EQ(names_of(selection.tests), c.tests) << c.description;
        EXPECT_EQ(names_of(selection.benchmarks), c.benchmarks) << c.description;
        EXPECT_EQ(selection.filtered_out, c.filtered_out) << c.description;
        // The count covers both lists together, so it must not change when benchmarks move from
        // one to the other.
        EXPECT_EQ(selection.selected_count(), c.tests.size() + c.benchmarks.size())
            << c.description;
    }
}

// The names are in alphabetical order apart from "skipped", which the skip list removes, so
// is_sorted is enough to prove table order within a shard. The benchmark b is expected among the
// tests, as run_benchmarks keeps its default.
TEST(SelectForRunTest, ShardsTogetherRunTheSelectionOnceInTableOrder) {
    const std::vector<TestDescriptor> table = {
        plain_test("a"), benchmark("b"),        plain_test("c"), plain_test("d"),
        plain_test("e"), plain_test("skipped"), plain_test("f")};
    // Goes past the six selectable tests on purpose: with 7 or 8 shards at least one is empty, and
    // the same checks must hold for it.
    for (std::uint64_t total = 1; total <= 8; ++total) {
        // A multiset keeps duplicates, so a test that lands in two shards shows up as a mismatch,
        // just as a lost one does.
        std::multiset<std::string_view> seen;
        std::size_t filtered_out = 0;
        for (std::uint64_t index = 0; index < total; ++index) {
            RunOptions options;
            options.skip = {"skipped"};
            options.shard = Shard{total, index};
            const RunSelection selection = select_for_run(options, table);
            const std::vector<std::string_view> names = names_of(selection.tests);
            EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << total << "/" << index;
            seen.insert(names.begin(), names.end());
            EXPECT_EQ(selection.filtered_out, table.size() - names.size());
            filtered_out += selection.filtered_out;
        }
        EXPECT_EQ(seen, (std::multiset<std::string_view>{"a", "b", "c", "d", "e", "f"}))
            << total << " shards";
        // Each shard counts against the full table, so tests that belong to other shards are
        // filtered out as well. The six selected tests are subtracted once over all shards: for
        // three shards, 3 * 7 - 6 = 15.
        EXPECT_EQ(filtered_out, total * table.size() - 6);
    }
    // Fixes how tests are dealt out: in turn, not in contiguous blocks. With a at position 0,
    // shard index 1 of 3 takes positions 1 and 4, which are b and e.
    RunOptions second_of_three;
    second_of_three.shard = Shard{3, 1};
    EXPECT_EQ(names_of(select_for_run(second_of_three, table).tests),
              (std::vector<std::string_view>{"b", "e"}));
}

std::optional<std::uint64_t> clock_at_fixed_time() {
    return 1'700'000'000'123'456'700;
}
// Stands for a clock that cannot give a value; choose_shuffle_seed turns this into a FailureStop
// once it needs the clock.
std::optional<std::uint64_t> clock_before_1970() {
    return std::nullopt;
}

// A given seed takes effect even without the shuffle flag and wins over the clock. Zero is a seed
// like any other, so presence must be tested on the optional and not on its value.
TEST(ChooseShuffleSeedTest, SeedThenClockThenNothing) {
    const struct {
        std::string_view description;
        bool shuffle;
        std::optional<std::uint64_t> seed;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"no shuffle, no seed", false, std::nullopt, std::nullopt},
        {"a seed alone shuffles", false, 42, 42},
        {"a seed wins over the clock", true, 0, 0},
        {"the largest seed", false, UINT64_MAX, UINT64_MAX},
        {"shuffle alone reads the clock", true, std::nullopt, 1'700'000'000'123'456'700},
    };
    for (const auto& c : cases) {
        RunOptions options;
        options.shuffle = c.shuffle;
        options.shuffle_seed = c.seed;
        EXPECT_EQ(choose_shuffle_seed(options, &clock_at_fixed_time), c.expected) << c.description;
        // Leaves out just the case where shuffle is set without a seed, since that one does need
        // the clock and would raise a failure here.
        if (c.seed || !c.shuffle) {
            // The clock is not consulted, so a clock before 1970 does not matter.
            EXPECT_EQ(choose_shuffle_seed(options, &clock_before_1970), c.expected)
                << c.description;
        }
    }
}

TEST(ChooseShuffleSeedTest, ClockBefore1970RaisesAFailure) {
    RunOptions options;
    options.shuffle = true;
    try {
        (void)choose_shuffle_seed(options, &clock_before_1970);
        // Reached only if the call returns normally. A plain try block is used so that the handler
        // can look at the message of the caught failure.
        ADD_FAILURE() << "no failure raised";
    } catch (const FailureStop& stop) {
        EXPECT_TRUE(stop.message.starts_with("Failed to get system time")) << stop.message;
    }
}

TEST(ChooseShuffleSeedTest, ShuffleWithoutSeedUsesTheSystemClock) {
    RunOptions options;
    options.shuffle = true;
    // The value changes from run to run, so only its presence can be checked.
    EXPECT_TRUE(choose_shuffle_seed(options).has_value());
}

// Pins exact orders, so a change to the hash, the names digest or the swap scheme that alters what
// these seeds produce is caught here.
TEST(ShuffleOrderTest, SuiteOrdersForSeedsZeroToTwo) {
    const struct {
        std::uint64_t seed;
        std::vector<std::string_view> expected;
    } cases[] = {
        {0, {kScoped, kRetry, kDispatch}},
        {1, {kScoped, kDispatch, kRetry}},
        {2, {kDispatch, kRetry, kScoped}},
    };
    for (const auto& c : cases) {
        std::vector<TestDescriptor> tests = kSuiteTable;
        shuffle_order(c.seed, tests);
        EXPECT_EQ(names_of(tests), c.expected) << "seed " << c.seed;
    }
}

// A run's own record of a test, as the run control keeps them.
struct RunRecord {
    // Index of the record's name in many_names() before the shuffle, used afterwards to check that
    // id and descriptor moved together.
    std::size_t id;
    TestDescriptor descriptor;
};

std::vector<std::string_view> many_names() {
    return {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india"};
}

// The order may depend only on the seed and the names, not on the element type or container: a
// vector of descriptors and a deque of records, read through a name projection, must end up alike.
TEST(ShuffleOrderTest, RecordsFollowTheSameOrderAsDescriptors) {
    for (std::uint64_t seed = 0; seed < 16; ++seed) {
        std::vector<TestDescriptor> descriptors;
        std::deque<RunRecord> records;
        for (std::string_view name : many_names()) {
            descriptors.push_back(plain_test(name));
            // The size is read before the element is added, so ids start at 0 and match the
            // positions in many_names().
            records.push_back({records.size(), plain_test(name)});
        }
        shuffle_order(seed, descriptors);
        shuffle_order(seed, records,
                      [](const RunRecord& record) { return record.descriptor.name; });
        ASSERT_EQ(records.size(), descriptors.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].descriptor.name, descriptors[i].name) << "seed " << seed;
            EXPECT_EQ(records[i].descriptor.name, many_names()[records[i].id]);
        }
    }
}

TEST(ShuffleOrderTest, SameSeedAndNamesGiveTheSameOrder) {
    for (std::uint64_t seed : {0ULL, 7ULL, 1'700'000'000'123'456'700ULL, ~0ULL}) {
        std::vector<std::string_view> first = many_names();
        std::vector<std::string_view> second = many_names();
        const auto identity = [](std::string_view name) { return name; };
        shuffle_order(seed, first, identity);
        shuffle_order(seed, second, identity);
        EXPECT_EQ(first, second);
        // Equal results alone would not reveal a name lost or doubled in both lists, so the result
        // is also checked against the original names.
        EXPECT_TRUE(std::is_permutation(first.begin(), first.end(), many_names().begin()));
    }
}

TEST(ShuffleOrderTest, OtherNamesChangeTheDigestAndSoTheOrder) {
    // The same positions carry different names; with the names digest in the hash the
    // resulting permutations must differ for some seed.
    std::vector<std::string_view> renamed = many_names();
    // Changes one name but neither the count nor the positions, which leaves the digest as the
    // only source of a difference.
    renamed[4] = "echo2";
    std::size_t seeds_with_other_order = 0;
    for (std::uint64_t seed = 0; seed < 32; ++seed) {
        // Compares swap positions instead of shuffled names, because the lists would differ
        // through "echo2" even if the permutation were the same.
        if (shuffle_swap_positions(seed, many_names()) != shuffle_swap_positions(seed, renamed)) {
            ++seeds_with_other_order;
        }
    }
    EXPECT_GT(seeds_with_other_order, 0u);
}

// Step i may pick only from position i onward, so places already filled are not disturbed. For the
// nine names the last step has a single choice: swaps[8] must be 8.
TEST(ShuffleOrderTest, SwapPositionsStayInTheUnshuffledRest) {
    const std::vector<std::string_view> names = many_names();
    for (std::uint64_t seed = 0; seed < 64; ++seed) {
        const std::vector<std::size_t> swaps = shuffle_swap_positions(seed, names);
        ASSERT_EQ(swaps.size(), names.size());
        for (std::size_t i = 0; i < swaps.size(); ++i) {
            EXPECT_GE(swaps[i], i);
            EXPECT_LT(swaps[i], names.size());
        }
    }
}

// Guards the sizes at which there is nothing to exchange: an empty list must be accepted, and a
// single element can only stay at position 0.
TEST(ShuffleOrderTest, EmptyAndSingleSelectionsStayAsTheyAre) {
    std::vector<TestDescriptor> none;
    shuffle_order(5, none);
    EXPECT_TRUE(none.empty());
    std::vector<TestDescriptor> one = {plain_test(kRetry)};
    shuffle_order(5, one);
    EXPECT_EQ(names_of(one), std::vector<std::string_view>{kRetry});
}

}  // namespace
}  // namespace run_front_end
