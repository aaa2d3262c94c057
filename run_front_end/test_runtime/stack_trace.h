#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform.h"
#include "run_front_end/source_location.h"

namespace run_front_end {

enum class StackTraceMode { Off, Trimmed, Complete };

// The process's mode: read from the backtrace variable by the first call (the first report
// that needs it), then kept. Setting it (for tests) takes the place of that reading.
StackTraceMode stack_trace_mode();
void set_stack_trace_mode(StackTraceMode mode);

// Makes throws record where they happen (platform::set_throw_site_recording) while a report
// may show a trace: by the mode once read, until then by what the variable says now, without
// reading the mode. Called at the run's start.
void record_throw_sites_while_traces_may_show();

// The mode a value of the backtrace variable selects (nothing = absent).
StackTraceMode stack_trace_mode_for(const std::string* value);

// How many frames a trace looks at: a trimmed trace examines at most 101, a complete one
// shows the stack up to this depth.
inline constexpr std::size_t kTrimmedTraceFrames = 101;
inline constexpr std::size_t kCompleteTraceFrames = 1024;

// The calling thread's stack as report text: "stack backtrace:", the frame lines and, when
// trimmed, the closing note. `mode` is Trimmed or Complete. `reporting_routines` are the
// start addresses of the caller's routines between the failure and this call, which a
// trimmed trace leaves out also when their frames have no names. While a ThrowSiteTraces
// with recorded addresses lives on the calling thread, the trace is that of those addresses
// instead (format_throw_site_trace).
std::string render_stack_trace(StackTraceMode mode,
                               std::span<const std::uintptr_t> reporting_routines = {});

// While it lives, the calling thread's traces are those of the throw whose return addresses
// `thrown_at` holds (innermost first, as platform::handled_exception_throw_site gives them);
// none makes no difference. `thrown_at` must outlive it.
class ThrowSiteTraces {
  public:
    explicit ThrowSiteTraces(std::span<const std::uintptr_t> thrown_at);
    ~ThrowSiteTraces();
    ThrowSiteTraces(const ThrowSiteTraces&) = delete;
    ThrowSiteTraces& operator=(const ThrowSiteTraces&) = delete;

  private:
    std::span<const std::uintptr_t> previous_;
};

// Where the calling thread's stack is in test code: the source position of the first frame
// of the program's own code that a trimmed trace would show and that has one (with the
// system's separators), such as the place of a crash; nothing when there is none.
// `reporting_routines` as above.
std::optional<SourceLocation> innermost_test_position(
    std::span<const std::uintptr_t> reporting_routines = {});

// The first of `frames` (innermost first) that a trimmed trace shows with a source position.
std::optional<SourceLocation> first_shown_position(
    const std::vector<platform::StackFrame>& frames,
    std::span<const std::uintptr_t> failure_routines = {});

// The text of a trace of `frames` (innermost first), without looking at the stack.
//
// Complete: every frame, numbered by its place, with its return address.
//
// A frame with a source position gets a second line with it, its path with backslashes.
//
// Trimmed (only the first kTrimmedTraceFrames are looked at): the frames of the front end's
// own machinery are left out, that is
//   - the failure routines on the inside: every frame up to the outermost one that belongs
//     to the stack capture, the trace, the report, the stop or a check helper, recognised
//     by name, or for a frame without a name by the start address of its routine among
//     `failure_routines`;
//   - the test's runner and everything outside it: from the innermost frame of a test
//     entry (the runner of a test body, the worker around it, or the front end's start of
//     a thread a test starts, a TestThread's routine also when folded into the standard
//     library's thread start) outward. When the body was folded into its runner without
//     debug data to tell them apart, the runner's frame is the body's and stays;
//   - for a thread a test started, also the thread-start frames inside its entry (the
//     standard library's, the C library's, the system's, nameless ones), so that the
//     thread's own routine is the outermost frame shown;
//     When those are all the frames inside the entry (the routine's own left by a tail call),
//     the trace shows none;
//   - in between, frames of routines of the front end's namespace (a front-end routine that
//     calls back into test code), each run of them shown as an omitted-frames line;
//   - anywhere, the frames of the routines that start every thread (the C++ runtime's, the
//     thread library's, the system's: execute_native_thread_routine, start_thread,
//     BaseThreadInitThunk, ...), which are never test code.
// A stack without a recognisable test entry (a failure of the main thread, or a report
// written after the test's body was left) keeps everything else outside the failure routines.
// Shown frames are numbered from 0.
std::string format_stack_trace(const std::vector<platform::StackFrame>& frames, StackTraceMode mode,
                               std::span<const std::uintptr_t> failure_routines = {});

// The text of the trace of an exception's throw: as format_stack_trace, where the failure
// routines are the C++ runtime's throw (any routine whose name ends in "__cxa_throw": the
// program's interception of it, a sanitizer's) and `throw_routines`, the recording's own.
// So a throw inside a library's code (std::vector::at) starts at the library's frame that
// the test's code called.
std::string format_throw_site_trace(const std::vector<platform::StackFrame>& frames,
                                    StackTraceMode mode,
                                    std::span<const std::uintptr_t> throw_routines = {});

}  // namespace run_front_end
