/*
 * Settles once per process how detailed stack traces are, and renders the calling thread's frames
 * as text. The first request for the mode reads the environment and caches the answer in an
 * atomic, which later requests return directly. Rendering takes its mode as an argument and does
 * not consult that cache.
 */
#include "stack_trace.h"

#include <atomic>
#include <cstdio>

#include "environment_names.h"
#include "platform.h"

namespace run_front_end {
namespace {

// Enumerators start at 0, so -1 cannot collide with a real mode.
constexpr int kUnknown = -1;
std::atomic<int> g_mode{kUnknown};

// Right-aligns to four columns: 7 gets three leading spaces, while 12345 stays whole.
std::string frame_number(std::size_t number) {
    std::string text = std::to_string(number);
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), ' ');
    return text;
}

}  // namespace

StackTraceMode stack_trace_mode_for(const std::string* value) {
    if (value == nullptr || *value == "0")
        return StackTraceMode::Off;
    if (*value == "full")
        return StackTraceMode::Complete;
    // Whatever is neither "0" nor "full" ends up here, so "1" and "FULL" both select the trimmed
    // form.
    return StackTraceMode::Trimmed;
}

StackTraceMode stack_trace_mode() {
    int mode = g_mode.load();
    if (mode != kUnknown)
        return static_cast<StackTraceMode>(mode);
    const auto value = platform::environment_variable(env_names::kBacktrace);
    int chosen = static_cast<int>(stack_trace_mode_for(value ? &*value : nullptr));
    // When two threads decide at once, the first stored result holds for both.
    if (!g_mode.compare_exchange_strong(mode, chosen))
        chosen = mode;
    // A failed exchange loads the stored value into mode, so chosen is the winner's result by now.
    return static_cast<StackTraceMode>(chosen);
}

std::string render_stack_trace(StackTraceMode mode) {
    std::string text = "stack backtrace:\n";
    const auto frames = platform::capture_stack(101);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& frame = frames[i];
        text += frame_number(i) + ": ";
        if (mode == StackTraceMode::Complete) {
            char address[32];
            std::snprintf(address, sizeof address, "0x%llx - ",
                          static_cast<unsigned long long>(frame.address));
            text += address;
        }
        text += frame.symbol.empty() ? "<unknown>" : frame.symbol;
        text += '\n';
        if (!frame.file.empty()) {
            text += "             at " + frame.file + ":" + std::to_string(frame.line) + "\n";
        }
    }
    if (mode == StackTraceMode::Trimmed) {
        text += std::string("note: Some details are omitted, run with `") + env_names::kBacktrace +
                "=full` for a verbose backtrace.\n";
    }
    return text;
}

}  // namespace run_front_end
