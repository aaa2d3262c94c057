/*
 * Collects the tests that markings register at start-up and offers the checks to make on them
 * before a run. The functions in detail fill one mutex-guarded registry, while registered_tests
 * and start_up_error hand out copies of what it holds. The others work only on the lists passed to
 * them: in_name_order sorts, duplicate_name_error relies on that order, and unlisted_test_error
 * compares registered tests with a table.
 */
#include "test_registry.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "run_front_end/test_registration.h"

namespace run_front_end {
namespace {

// The registry: the tests and the names made while registering (a row's name), which live
// as long as the program since descriptors refer to them. Made on first use, since markings
// register from the static initialisers of any file, in an order nobody controls.
struct Registry {
    std::mutex lock;
    std::vector<TestDescriptor> tests;
    // A deque, since appending to it leaves the existing strings in place. A growing vector would
    // move them, and views of short names, whose characters lie inside the string object, would
    // dangle.
    std::deque<std::string> made_names;
    std::optional<std::string> start_up_error;
};

Registry& registry() {
    static Registry* const instance = new Registry();  // never destroyed: tests outlive main
    return *instance;
}

}  // namespace

namespace detail {

bool register_marked_test(const TestDescriptor& test) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.tests.push_back(test);
    return true;
}

std::string_view keep_name(std::string name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The returned view points into the stored string, so entries must not be removed or changed
    // once handed out.
    return r.made_names.emplace_back(std::move(name));
}

void note_start_up_error(std::string text) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Later errors are dropped; the first one stays.
    if (!r.start_up_error)
        r.start_up_error = std::move(text);
}

}  // namespace detail

std::vector<TestDescriptor> registered_tests() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.tests;
}

std::optional<std::string> start_up_error() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.start_up_error;
}

std::string marked_place(const TestDescriptor& test) {
    return std::string(test.source_path) + ":" + std::to_string(test.start_line) + ":" +
           std::to_string(test.start_col);
}

std::vector<TestDescriptor> in_name_order(std::span<const TestDescriptor> tests) {
    std::vector<TestDescriptor> sorted(tests.begin(), tests.end());
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const TestDescriptor& a, const TestDescriptor& b) { return a.name < b.name; });
    return sorted;
}

std::optional<std::string> duplicate_name_error(std::span<const TestDescriptor> sorted) {
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        // Comparing neighbours finds duplicates only in sorted input: a, b, b is caught at i = 2,
        // while b, a, b would pass.
        if (sorted[i - 1].name == sorted[i].name) {
            return "the test name `" + std::string(sorted[i].name) + "` is registered twice: at " +
                   marked_place(sorted[i - 1]) + " and at " + marked_place(sorted[i]);
        }
    }
    return std::nullopt;
}

std::optional<std::string> unlisted_test_error(std::span<const TestDescriptor> registered,
                                               std::span<const TestDescriptor> table) {
    std::unordered_set<std::string_view> listed;
    for (const TestDescriptor& entry : table)
        listed.insert(entry.name);
    // The check goes one way: a table entry that no marking registered is not reported.
    for (const TestDescriptor& test : registered) {
        if (!listed.contains(test.name)) {
            return "the test `" + std::string(test.name) + "` marked at " + marked_place(test) +
                   " is not listed in the test table (list it there, or run the marked tests "
                   "with run_registered_suite)";
        }
    }
    return std::nullopt;
}

}  // namespace run_front_end
