#include "stack_trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string_view>

#include "environment_names.h"
#include "run_front_end/source_location.h"

namespace run_front_end {
namespace {

// The process's stack-trace mode: kModeUnread until the first report that needs it.
constexpr int kModeUnread = -1;
std::atomic<int> g_mode{kModeUnread};

// The throw whose trace the calling thread's report shows (ThrowSiteTraces); empty: none.
thread_local std::span<const std::uintptr_t> t_thrown_at;

// Routines that run between a failed check and the capture of the stack: the stack
// capture, the trace, the report, the stop, and the check helpers that call the stop.
constexpr std::array<std::string_view, 21> kFailureRoutines = {
    "run_front_end::platform::capture_stack",
    "run_front_end::platform::capture_stack_through",
    "run_front_end::render_stack_trace",
    "run_front_end::innermost_test_position",
    "run_front_end::report_failure",
    "run_front_end::report_failure_at_throw_site",
    "run_front_end::report_escaped_exception",
    "run_front_end::report_escaped_thread_exception",
    "run_front_end::raise_failure",
    "run_front_end::abort_on_uncatchable_failure",
    "run_front_end::report_failure_and_go_on",
    "run_front_end::fail_check",
    "run_front_end::check_that",
    "run_front_end::expect_that",
    "run_front_end::check_comparison",
    "run_front_end::expect_comparison",
    "run_front_end::check_outcome",
    "run_front_end::check_near",
    "run_front_end::check_approx",
    "run_front_end::must_exist",
    "run_front_end::CheckedCell",
};

// Where the front end hands control to test code: the runner of a test body or a row, the worker
// around it, the routine of a TestThread, and the front end's start of every other thread
// that a test starts. A TestThread's routine is often folded into the standard library's
// thread start, whose name then carries it as a template argument, so any frame whose name
// mentions it counts.
constexpr std::string_view kBodyRunner = "run_front_end::run_body";
constexpr std::string_view kRowRunner = "run_front_end::detail::run_row";
constexpr std::string_view kWorker = "run_front_end::(anonymous namespace)::run_worker_body";
constexpr std::string_view kTestThreadRoutine = "run_front_end::TestThread::TestThread(";
constexpr std::string_view kThreadStart =
    "run_front_end::(anonymous namespace)::run_test_started_thread";

constexpr std::string_view kFrontEndNamespace = "run_front_end::";

enum class FrameRole { FailureRoutine, TestEntry, ThreadStart, FrontEnd, Other };

// What a trace is of: the place of a failure, or the throw of an exception, whose innermost
// frames are the C++ runtime's throw and its recording.
enum class TraceKind { Failure, Throw };

// The routines that start every thread, of the C++ runtime, the thread libraries and the
// system, around any thread's own routine: never test code, so a trimmed trace never shows
// them.
constexpr std::array<std::string_view, 14> kThreadStartRoutines = {
    "execute_native_thread_routine",
    "start_thread",
    "clone",
    "clone3",
    "__clone",
    "__clone3",
    "__clone_internal",
    "pthread_create_wrapper",
    "_threadstartex",
    "_beginthreadex_trampoline",
    "thread_start",
    "BaseThreadInitThunk",
    "RtlUserThreadStart",
    "_RtlUserThreadStart",
};
// The standard library's thread state, whose run routine calls the thread's routine.
constexpr std::string_view kThreadStateRun = "std::thread::_State_impl<";

bool opens(char c) {
    return c == '<' || c == '(' || c == '[' || c == '{';
}
bool closes(char c) {
    return c == '>' || c == ')' || c == ']' || c == '}';
}

// A demangled name without the result type that names of template instances begin with:
// "run_front_end::run_body<&f>()" out of "std::optional<...> run_front_end::run_body<&f>()".
std::string_view routine_path(std::string_view name) {
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '(' && depth == 0 && i != start)
            break;  // the parameter list
        if (opens(c)) {
            ++depth;
        } else if (closes(c)) {
            if (depth > 0)
                --depth;
        } else if (c == ' ' && depth == 0) {
            start = i + 1;
        }
    }
    return name.substr(start);
}

// The body a runner's path names: "(anonymous namespace)::t" out of
// "run_front_end::run_body<&(anonymous namespace)::t>()"; empty when it names none.
std::string_view runner_body(std::string_view runner_path) {
    if (!runner_path.starts_with(kBodyRunner) ||
        !runner_path.substr(kBodyRunner.size()).starts_with('<'))
        return {};
    std::string_view argument = runner_path.substr(kBodyRunner.size() + 1);
    int depth = 1;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (opens(argument[i])) {
            ++depth;
        } else if (closes(argument[i]) && --depth == 0) {
            argument = argument.substr(0, i);
            if (argument.starts_with('&'))
                argument.remove_prefix(1);
            return argument;
        }
    }
    return {};
}

// Whether `path` is that of the routine `name` (or a member of the class `name`): the name
// ends where its template arguments, an ABI tag, its parameters or its scope's end begin.
bool names(std::string_view path, std::string_view name) {
    if (!path.starts_with(name))
        return false;
    const std::string_view rest = path.substr(name.size());
    return rest.empty() || rest[0] == '<' || rest[0] == '[' || rest[0] == '(' ||
           rest.starts_with("::");
}

// Whether `frame` is the frame of the body that the runner `entry` calls.
bool is_body_of(const platform::StackFrame& frame, const platform::StackFrame& entry) {
    const std::string_view body = runner_body(routine_path(entry.symbol));
    return !body.empty() && names(routine_path(frame.symbol), body);
}

bool is_thread_start(const platform::StackFrame& frame) {
    const std::string_view path = routine_path(frame.symbol);
    if (path.starts_with(kThreadStateRun) && path.find(">::_M_run") != std::string_view::npos)
        return true;
    return std::any_of(kThreadStartRoutines.begin(), kThreadStartRoutines.end(),
                       [&](std::string_view routine) { return names(path, routine); });
}

// The C++ runtime's throw, as the trace of a throw sees it: the program's interception of it,
// and a sanitizer's.
bool is_runtime_throw(std::string_view path) {
    return path.ends_with("__cxa_throw");
}

FrameRole role_of(const platform::StackFrame& frame,
                  std::span<const std::uintptr_t> failure_routines, TraceKind kind) {
    if (frame.routine != 0 && std::find(failure_routines.begin(), failure_routines.end(),
                                        frame.routine) != failure_routines.end()) {
        return FrameRole::FailureRoutine;
    }
    const std::string_view path = routine_path(frame.symbol);
    if (kind == TraceKind::Throw && is_runtime_throw(path))
        return FrameRole::FailureRoutine;
    for (const std::string_view routine : kFailureRoutines) {
        if (names(path, routine))
            return FrameRole::FailureRoutine;
    }
    if (names(path, kBodyRunner) || names(path, kRowRunner) || names(path, kWorker))
        return FrameRole::TestEntry;
    if (names(path, kThreadStart) || frame.symbol.find(kTestThreadRoutine) != std::string::npos)
        return FrameRole::ThreadStart;
    if (path.starts_with(kFrontEndNamespace))
        return FrameRole::FrontEnd;
    return FrameRole::Other;
}

// Whether a frame belongs to the way a thread starts its routine rather than to the routine:
// the standard library's thread start and call wrappers (std::thread, std::async,
// std::function, std::call_once), the C library's and the system's, and frames without a
// name, which only those come without.
bool starts_threads(const platform::StackFrame& frame) {
    const std::string_view path = routine_path(frame.symbol);
    return path.empty() || path.starts_with("std::") || path.starts_with("__") ||
           path.starts_with("pthread_") || path.starts_with(kFrontEndNamespace) ||
           names(path, "execute_native_thread_routine");
}

bool is_entry(FrameRole role) {
    return role == FrameRole::TestEntry || role == FrameRole::ThreadStart;
}

// Which of `frames` a trimmed trace shows (see format_stack_trace).
std::vector<bool> trimmed_selection(const std::vector<platform::StackFrame>& frames,
                                    std::span<const std::uintptr_t> failure_routines,
                                    TraceKind kind) {
    const std::size_t count = std::min(frames.size(), kTrimmedTraceFrames);
    std::vector<FrameRole> roles;
    roles.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        roles.push_back(role_of(frames[i], failure_routines, kind));

    const std::size_t entry = static_cast<std::size_t>(
        std::find_if(roles.begin(), roles.end(), is_entry) - roles.begin());
    std::size_t first = 0;
    for (std::size_t i = 0; i < entry; ++i) {
        if (roles[i] == FrameRole::FailureRoutine)
            first = i + 1;
    }
    std::vector<bool> shown(count, false);
    if (entry == count) {
        // No test entry: nothing tells test code from the front end's, so only the failure
        // routines and the threads' start go.
        for (std::size_t i = first; i < count; ++i)
            shown[i] = !is_thread_start(frames[i]);
        return shown;
    }
    for (std::size_t i = first; i < entry; ++i)
        shown[i] = roles[i] != FrameRole::FrontEnd && !is_thread_start(frames[i]);
    if (roles[entry] == FrameRole::ThreadStart) {
        // Nothing below the thread's own routine: the run of thread-start frames next to
        // the entry goes. When that leaves nothing (the routine's frames gone by a tail call,
        // or folded into the thread start without debug data to tell them apart), the trace
        // shows nothing rather than the machinery.
        std::size_t routine = entry;
        while (routine > first && starts_threads(frames[routine - 1]))
            shown[--routine] = false;
        return shown;
    }
    // A runner whose body has no frame of its own runs the body's code itself.
    bool body_has_frame = false;
    for (std::size_t i = first; i < entry; ++i)
        body_has_frame = body_has_frame || is_body_of(frames[i], frames[entry]);
    if (!runner_body(routine_path(frames[entry].symbol)).empty() && !body_has_frame)
        shown[entry] = true;
    return shown;
}

std::string frame_number(std::size_t number) {
    std::string text = std::to_string(number);
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), ' ');
    return text;
}

std::string report_path(std::string path);

void append_frame(std::string& text, std::size_t number, const platform::StackFrame& frame,
                  bool with_address) {
    text += frame_number(number);
    text += ": ";
    if (with_address) {
        char address[2 + 2 * sizeof(std::uintptr_t) + 4];
        std::snprintf(address, sizeof address, "0x%0*llx - ",
                      static_cast<int>(2 * sizeof(std::uintptr_t)),
                      static_cast<unsigned long long>(frame.address));
        text += address;
    }
    text += frame.symbol.empty() ? "<unknown>" : frame.symbol;
    text += '\n';
    if (!frame.file.empty()) {
        text += "             at " + report_path(frame.file) + ":" + std::to_string(frame.line);
        if (frame.column != 0)
            text += ":" + std::to_string(frame.column);
        text += '\n';
    }
}

// A source path in the form of the report line's locations: with the system's separators.
std::string report_path(std::string path) {
    for (char& c : path)
        c = reported_path_char(c);
    return path;
}

void append_omitted(std::string& text, std::size_t count) {
    text += "      [... omitted " + std::to_string(count) + (count == 1 ? " frame" : " frames") +
            " ...]\n";
}

std::uintptr_t address_of(auto* routine) {
    return reinterpret_cast<std::uintptr_t>(routine);
}

}  // namespace

StackTraceMode stack_trace_mode_for(const std::string* value) {
    if (value == nullptr || *value == "0")
        return StackTraceMode::Off;
    if (*value == "full")
        return StackTraceMode::Complete;
    return StackTraceMode::Trimmed;
}

namespace {

// The mode the backtrace variable selects now.
StackTraceMode mode_in_environment() {
    const std::optional<std::string> value = platform::environment_variable(env_names::kBacktrace);
    return stack_trace_mode_for(value ? &*value : nullptr);
}

// Throws record where they happen while traces show.
void record_throw_sites_for(StackTraceMode mode) {
    platform::set_throw_site_recording(mode != StackTraceMode::Off);
}

}  // namespace

StackTraceMode stack_trace_mode() {
    int mode = g_mode.load();
    if (mode == kModeUnread) {
        // Two threads reading it at once both keep the first stored result.
        int expected = kModeUnread;
        g_mode.compare_exchange_strong(expected, static_cast<int>(mode_in_environment()));
        mode = g_mode.load();
        record_throw_sites_for(static_cast<StackTraceMode>(mode));
    }
    return static_cast<StackTraceMode>(mode);
}

void set_stack_trace_mode(StackTraceMode mode) {
    g_mode.store(static_cast<int>(mode));
    record_throw_sites_for(mode);
}

void record_throw_sites_while_traces_may_show() {
    const int mode = g_mode.load();
    // Before the mode is read, a look at the variable that leaves it unread: the first report
    // still reads it.
    record_throw_sites_for(mode != kModeUnread ? static_cast<StackTraceMode>(mode)
                                               : mode_in_environment());
}

namespace {

std::string format_trace(const std::vector<platform::StackFrame>& frames, StackTraceMode mode,
                         std::span<const std::uintptr_t> failure_routines, TraceKind kind) {
    std::string text = "stack backtrace:\n";
    if (mode == StackTraceMode::Complete) {
        for (std::size_t i = 0; i < frames.size(); ++i)
            append_frame(text, i, frames[i], true);
        return text;
    }
    const std::vector<bool> shown = trimmed_selection(frames, failure_routines, kind);
    std::size_t number = 0;
    std::size_t left_out = 0;  // frames left out since the last shown one
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!shown[i]) {
            ++left_out;
            continue;
        }
        // Only a run between two shown frames is written.
        if (number > 0 && left_out > 0)
            append_omitted(text, left_out);
        left_out = 0;
        append_frame(text, number++, frames[i], false);
    }
    text += std::string("note: Some details are omitted, run with `") + env_names::kBacktrace +
            "=full` for a verbose backtrace.\n";
    return text;
}

}  // namespace

std::string format_stack_trace(const std::vector<platform::StackFrame>& frames, StackTraceMode mode,
                               std::span<const std::uintptr_t> failure_routines) {
    return format_trace(frames, mode, failure_routines, TraceKind::Failure);
}

std::string format_throw_site_trace(const std::vector<platform::StackFrame>& frames,
                                    StackTraceMode mode,
                                    std::span<const std::uintptr_t> throw_routines) {
    return format_trace(frames, mode, throw_routines, TraceKind::Throw);
}

std::optional<SourceLocation> first_shown_position(
    const std::vector<platform::StackFrame>& frames,
    std::span<const std::uintptr_t> failure_routines) {
    const std::vector<bool> shown = trimmed_selection(frames, failure_routines, TraceKind::Failure);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Test code is the program's own (not a library's, which may have debug data too,
        // as Wine's have). A stack too deep for its test entry to be seen shows the front
        // end's frames too, which are never the test's place.
        if (shown[i] && frames[i].in_program && !frames[i].file.empty() &&
            role_of(frames[i], failure_routines, TraceKind::Failure) == FrameRole::Other)
            return SourceLocation{report_path(frames[i].file), frames[i].line, frames[i].column};
    }
    return std::nullopt;
}

namespace {

// The frames a trace's positions are read for: in a trimmed trace only those up to the test's
// entry, since it shows none after it (a library's debug data for the threads' start is then
// never read); in a complete one all.
platform::PositionedThrough positioned_through(StackTraceMode mode,
                                               std::span<const std::uintptr_t> routines,
                                               TraceKind kind) {
    if (mode == StackTraceMode::Complete)
        return {};
    return [routines, kind](const platform::StackFrame& frame) {
        return is_entry(role_of(frame, routines, kind));
    };
}

}  // namespace

std::optional<SourceLocation> innermost_test_position(
    std::span<const std::uintptr_t> reporting_routines) {
    std::vector<std::uintptr_t> failure_routines = {address_of(&platform::capture_stack_through),
                                                    address_of(&innermost_test_position)};
    failure_routines.insert(failure_routines.end(), reporting_routines.begin(),
                            reporting_routines.end());
    return first_shown_position(
        platform::capture_stack_through(
            kTrimmedTraceFrames,
            positioned_through(StackTraceMode::Trimmed, failure_routines, TraceKind::Failure)),
        failure_routines);
}

ThrowSiteTraces::ThrowSiteTraces(std::span<const std::uintptr_t> thrown_at)
    : previous_(t_thrown_at) {
    t_thrown_at = thrown_at;
}

ThrowSiteTraces::~ThrowSiteTraces() {
    t_thrown_at = previous_;
}

std::string render_stack_trace(StackTraceMode mode,
                               std::span<const std::uintptr_t> reporting_routines) {
    if (!t_thrown_at.empty()) {
        const std::span<const std::uintptr_t> throw_routines = platform::throw_site_routines();
        return format_throw_site_trace(
            platform::describe_stack(t_thrown_at,
                                     positioned_through(mode, throw_routines, TraceKind::Throw)),
            mode, throw_routines);
    }
    // The routines between a failed check and this one, for frames without names.
    std::vector<std::uintptr_t> failure_routines = {address_of(&platform::capture_stack),
                                                    address_of(&platform::capture_stack_through),
                                                    address_of(&render_stack_trace)};
    failure_routines.insert(failure_routines.end(), reporting_routines.begin(),
                            reporting_routines.end());
    if (mode == StackTraceMode::Complete) {
        return format_stack_trace(platform::capture_stack(kCompleteTraceFrames), mode,
                                  failure_routines);
    }
    return format_stack_trace(
        platform::capture_stack_through(
            kTrimmedTraceFrames, positioned_through(mode, failure_routines, TraceKind::Failure)),
        mode, failure_routines);
}

}  // namespace run_front_end
