/*
 * Narrows the test table to the entries a run will use, splits them into tests and benchmarks, and
 * derives a repeatable shuffle from a seed. The name filters, skip patterns and ignore rules apply
 * first, then the shard is cut from what they leave, so shard positions count selected tests
 * rather than table entries. Shuffling is separate: a seed is chosen from the options or the
 * clock, then hashed together with the test names into a list of swap positions.
 */
#include "selection.h"

#include <algorithm>
#include <string>

#include "platform.h"
#include "run_front_end/failure_stop.h"
#include "siphash.h"

namespace run_front_end {

namespace {

bool matches(std::string_view name, const std::string& pattern, bool exact) {
    // An empty pattern is found in every name as a substring, but in exact mode it equals only an
    // empty name.
    return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
}

// An empty pattern list matches nothing, which is why the filter test in select_tests checks for
// emptiness first while the skip test need not.
bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
    return std::ranges::any_of(
        patterns, [&](const std::string& pattern) { return matches(name, pattern, exact); });
}

// Emits the lowest byte first whatever the host's byte order, so hashes built on it agree across
// machines: 0x0102 becomes 02, 01 and six zero bytes.
void append_u64_le(std::string& bytes, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        value >>= 8;
    }
}

// The digest over the names: the count, then per name the tag 2, its bytes, 0xFF and a 0.
std::uint64_t names_digest(std::span<const std::string_view> names) {
    std::string input;
    append_u64_le(input, names.size());
    for (std::string_view name : names) {
        append_u64_le(input, 2);
        input.append(name);
        input.push_back(static_cast<char>(0xFF));
        append_u64_le(input, 0);
    }
    return siphash13(0, 0, input);
}

}  // namespace

std::vector<TestDescriptor> select_tests(const RunOptions& options,
                                         std::span<const TestDescriptor> table) {
    std::vector<TestDescriptor> selected;
    // No regrowth: pages of the reserve that stay unused are never touched.
    selected.reserve(table.size());
    for (const TestDescriptor& descriptor : table) {
        if (!options.filters.empty() &&
            !matches_any(descriptor.name, options.filters, options.exact)) {
            continue;
        }
        if (options.engine_filter &&
            !matches(descriptor.name, *options.engine_filter, options.exact)) {
            continue;
        }
        if (matches_any(descriptor.name, options.skip, options.exact))
            continue;
        if (options.exclude_should_panic &&
            descriptor.should_panic.kind != FailureExpectation::NotExpected) {
            continue;
        }
        if (options.ignored_tests == IgnoredTests::Only && !descriptor.ignore)
            continue;

        TestDescriptor copy = descriptor;
        // Only the copy loses its ignore mark; the caller's table stays as it was.
        if (options.ignored_tests != IgnoredTests::Exclude)
            copy.ignore = false;
        selected.push_back(copy);
    }
    return selected;
}

RunSelection select_for_run(const RunOptions& options, std::span<const TestDescriptor> table) {
    RunSelection selection;
    std::vector<TestDescriptor> selected = select_tests(options, table);
    if (options.shard) {
        // Every total-th test from the index on, in table order; the others are filtered out.
        std::vector<TestDescriptor> in_shard;
        // With index 1 and total 3, seven selected tests yield positions 1 and 4.
        for (std::size_t position = options.shard->index; position < selected.size();
             position += options.shard->total) {
            in_shard.push_back(selected[position]);
        }
        selected = std::move(in_shard);
    }
    // Counted after sharding and before the vector is moved from: 10 entries, 7 selected and 2 in
    // the shard give 8.
    selection.filtered_out = table.size() - selected.size();
    if (!options.run_benchmarks) {
        selection.tests = std::move(selected);
        return selection;
    }
    for (TestDescriptor& descriptor : selected) {
        if (options.run_benchmarks && descriptor.runner.is_benchmark()) {
            selection.benchmarks.push_back(descriptor);
        } else {
            selection.tests.push_back(descriptor);
        }
    }
    return selection;
}

std::optional<std::uint64_t> choose_shuffle_seed(const RunOptions& options) {
    return choose_shuffle_seed(options, &platform::system_time_nanoseconds);
}

std::optional<std::uint64_t> choose_shuffle_seed(const RunOptions& options, SystemClock clock) {
    // An explicit seed wins even when shuffle is off, and the clock is then not read.
    if (options.shuffle_seed)
        return options.shuffle_seed;
    if (!options.shuffle)
        return std::nullopt;
    const std::optional<std::uint64_t> now = clock();
    if (!now) {
        raise_failure(
            "Failed to get system time: the system clock reads earlier than "
            "1970-01-01 00:00:00 UTC");
    }
    return now;
}

std::vector<std::size_t> shuffle_swap_positions(std::uint64_t seed,
                                                std::span<const std::string_view> names) {
    const std::uint64_t digest = names_digest(names);
    const std::size_t count = names.size();
    std::vector<std::size_t> swaps;
    swaps.reserve(count);
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < count; ++i) {
        std::string input;
        append_u64_le(input, state);
        append_u64_le(input, digest);
        // Each state feeds the next hash, so a changed seed, name or name order alters the
        // sequence.
        state = siphash13(0, 0, input);
        // Picks from i to the end: with count 5 and i 2, the remainder is 0 to 2 and the position
        // 2 to 4. The divisor never reaches zero because i stays below count.
        swaps.push_back(i + static_cast<std::size_t>(state % (count - i)));
    }
    return swaps;
}

void shuffle_order(std::uint64_t seed, std::vector<TestDescriptor>& tests) {
    shuffle_order(seed, tests, [](const TestDescriptor& test) { return test.name; });
}

}  // namespace run_front_end
