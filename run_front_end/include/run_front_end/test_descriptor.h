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

// A test function, or a benchmark function that is handed the object that times it.
struct TestRunner {
    RunnerOutcome (*test)() = nullptr;
    void (*bench)(Bencher&) = nullptr;

    constexpr bool is_benchmark() const { return bench != nullptr; }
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
