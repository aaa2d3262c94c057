#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace run_front_end {

enum class TestKind : std::uint8_t { Unit = 0, Integration = 1, Doc = 2, Unknown = 3 };

// Whether a test is expected to stop with a failure, and with what text.
struct FailureExpectation {
    enum Kind : std::uint8_t { NotExpected, Expected, ExpectedWithText };
    Kind kind = NotExpected;
    std::string_view expected_text;  // used by ExpectedWithText only

    friend constexpr bool operator==(const FailureExpectation&,
                                     const FailureExpectation&) = default;
};

// What a test's runner hands back: nothing on success, else a failure text.
using RunnerOutcome = std::optional<std::string>;

class Bencher;

namespace detail {
// What `test` holds for a runner that needs its argument: called without it, the test fails
// saying so rather than running on nothing.
RunnerOutcome runner_needs_its_argument();
}  // namespace detail

// A test function, a benchmark function that is handed the object that times it, or a test
// function that is handed data made when the program started (a row of a TEST_ROWS marking,
// whose number of rows no table knows in advance).
struct TestRunner {
    RunnerOutcome (*test)() = nullptr;
    void (*bench)(Bencher&) = nullptr;
    RunnerOutcome (*test_with)(const void*) = nullptr;
    const void* argument = nullptr;

    constexpr bool is_benchmark() const { return bench != nullptr; }

    // The runner of a test that takes `argument`; it has a `test` too, so that everything
    // that asks whether a runner is a test finds one.
    static constexpr TestRunner with_argument(RunnerOutcome (*runner)(const void*),
                                              const void* argument) {
        return TestRunner{&detail::runner_needs_its_argument, nullptr, runner, argument};
    }

    // Runs the test (not a benchmark) with its argument, if it takes one.
    RunnerOutcome run() const { return test_with != nullptr ? test_with(argument) : test(); }
};

// One registered test. Tables of descriptors are constant; the run front end works on
// copies, and every text refers to static storage.
struct TestDescriptor {
    std::string_view name;
    bool ignore = false;
    std::optional<std::string_view> ignore_message;
    FailureExpectation should_panic;
    bool compile_fail = false;
    bool no_run = false;
    TestKind test_kind = TestKind::Unknown;
    std::string_view source_path;
    std::uint32_t start_line = 0;
    std::uint32_t start_col = 0;
    std::uint32_t end_line = 0;
    std::uint32_t end_col = 0;
    TestRunner runner;
};

// The failure text of a body that returned a non-zero termination status.
RunnerOutcome check_termination(std::int32_t status);

// The runner of a body that returns nothing: it reports status 0 when the body returns.
template <void (*Body)()>
RunnerOutcome run_body() {
    Body();
    return check_termination(0);
}

}  // namespace run_front_end
