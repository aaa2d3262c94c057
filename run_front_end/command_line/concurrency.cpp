/*
 * Settles two numbers for a run from the options and environment: how many tests run at once and
 * the stack size of their threads. A stack size that does not parse falls back silently to the
 * default, while a thread count that does not parse raises a failure.
 */
#include "concurrency.h"

#include <cstdint>
#include <string>

#include "environment_names.h"
#include "number_parsing.h"
#include "platform.h"
#include "run_front_end/failure_stop.h"

namespace run_front_end {
namespace {

constexpr std::size_t kDefaultStackSize = 2 * 1024 * 1024;

}  // namespace

// The reserved stack size of worker threads, read once per process.
std::size_t worker_stack_size(const Environment& env) {
    const auto value = env.get(env_names::kStackSize);
    if (!value)
        return kDefaultStackSize;
    const UnsignedParse parsed = parse_unsigned_decimal(*value);
    // Zero passes through here. The SIZE_MAX test keeps the cast below from truncating.
    if (!parsed.ok() || parsed.value > SIZE_MAX)
        return kDefaultStackSize;
    return static_cast<std::size_t>(parsed.value);
}

std::size_t run_concurrency(const RunOptions& options, const Environment& env) {
    // A given option returns before the variable is read, so a malformed variable then does no
    // harm.
    if (options.test_threads)
        return static_cast<std::size_t>(*options.test_threads);
    if (const auto value = env.get(env_names::kThreadCount)) {
        const UnsignedParse parsed = parse_unsigned_decimal(*value);
        if (!parsed.ok() || parsed.value == 0) {
            raise_failure(std::string(env_names::kThreadCount) + " is `" + *value +
                          "`, should be a positive integer.");
        }
        return static_cast<std::size_t>(parsed.value);
    }
    const unsigned processors = platform::processor_count();
    return processors == 0 ? 1 : processors;
}

}  // namespace run_front_end
