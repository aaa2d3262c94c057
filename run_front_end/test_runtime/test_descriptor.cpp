/*
 * Turns a test's termination status into a runner outcome, empty for zero and an error text
 * otherwise, and supplies the fixed error for a test run without its argument.
 */
#include "run_front_end/test_descriptor.h"

namespace run_front_end {

RunnerOutcome check_termination(std::int32_t status) {
    if (status == 0)
        return std::nullopt;
    return "the test returned a termination value with a non-zero status code (" +
           std::to_string(status) + ") which indicates a failure";
}

namespace detail {

RunnerOutcome runner_needs_its_argument() {
    return "this test takes an argument: it runs through TestRunner::run(), not TestRunner::test()";
}

}  // namespace detail

}  // namespace run_front_end
