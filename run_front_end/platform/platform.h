#pragma once

// The platform seam (Win32 in windows/, Linux in posix/; no other folder includes a system
// header) and what is built on it: the environment, console streams, output sinks, log files.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "io_status.h"

namespace run_front_end::platform {

// Process set-up that must happen before anything else (for example: a broken pipe must
// surface as a write error instead of ending the process).
void initialise_process();

// The process's argument vector as UTF-8. Windows reads the wide command line and
// converts it (unpaired surrogates become U+FFFD); POSIX passes the bytes through.
std::vector<std::string> arguments(int argc, char** argv);

// A variable's value, or nothing when it is absent or not valid text.
std::optional<std::string> environment_variable(std::string_view name);

// The user's home directory (POSIX: HOME; Windows: USERPROFILE), or nothing when it is not
// known.
std::optional<std::string> home_directory();

enum class StandardStream { Output, Error };

// Writes every byte unchanged (a line end stays one LF). On Windows, text that reaches a
// real console is converted from UTF-8 to UTF-16 for it. A standard output that is missing or
// not writable is an error; a standard error like that swallows the output.
IoStatus write_standard(StandardStream stream, std::string_view bytes);

// Writes out what the C streams (printf, puts) hold in their buffers.
void flush_c_streams();

// Ends the process at once with `status`, without waiting for other threads; what the C
// streams hold is written out first.
[[noreturn]] void exit_now(int status);

// Ends the process at once by the platform's fast-fail abort, running no clean-up.
[[noreturn]] void fast_fail_abort();

// Threads.
unsigned processor_count();
std::uint64_t current_thread_id();

// Arranges for `cleanup(value)` to run when the calling thread ends; a later call on the
// same thread replaces the earlier value. Works on every thread, also ones the program
// did not start itself.
using ThreadCleanup = void (*)(void*);
void set_thread_exit_cleanup(ThreadCleanup cleanup, void* value);

class Thread {
  public:
    virtual ~Thread() = default;
    // Waits for the thread's end; runs `ended_early` here when the thread ended inside its
    // body without anyone having told so.
    virtual void join() = 0;
    // Runs `ended_early` here when the thread has already ended inside its body without
    // anyone having told so; never waits. Some systems end a thread with no clean-up at all,
    // which only a look from outside can see.
    virtual void look_for_silent_end() = 0;
};

struct ThreadStartFailure {
    bool would_block = false;  // the system asked to try again later
    std::string description;
};

// A look from another thread at whether a thread has ended. Some systems end a thread with no
// clean-up at all (Wine, after the thread's stack overflowed), which nothing on the thread sees.
class ThreadEndWatch {
  public:
    virtual ~ThreadEndWatch() = default;
    virtual bool ended() const = 0;
};
// A watch on the calling thread's end; null where every end of a thread runs its clean-up.
std::unique_ptr<ThreadEndWatch> watch_this_thread_end();

// Starts `body` on a new thread with the given name (for debuggers) and reserved stack
// size; a size of 0 leaves it to the system's default. `ended_early`, when given, runs once
// if the thread ends without `body` returning: on the thread itself when it ends through a
// thread exit called inside the body, else on the thread that joins it or looks for its
// silent end. The thread gets room to report a fault on, its stack's overflow included.
struct ThreadStart {
    std::unique_ptr<Thread> thread;
    std::optional<ThreadStartFailure> failure;
};
ThreadStart start_thread(std::string_view name, std::size_t stack_size, std::function<void()> body,
                         std::function<void()> ended_early = {});

// Thread creation through the C++ runtime: std::thread and everything built on it
// (std::jthread, std::async, TestThread) reach the system's thread creation through the
// run front end once hooks are set. `inherit` runs on the creating thread and returns what
// the new thread takes over, or null to start it untouched; `run` runs on the new thread in
// place of its start routine and must call `start(argument)`; `discard` frees what
// `inherit` returned when the thread could not be created. None of them may throw.
struct ThreadCreationHooks {
    void* (*inherit)() = nullptr;
    void* (*run)(void* inherited, void* (*start)(void*), void* argument) = nullptr;
    void (*discard)(void* inherited) = nullptr;
};
// `hooks` must live as long as the process; threads created before the call are untouched.
void set_thread_creation_hooks(const ThreadCreationHooks* hooks);

// Clocks.
std::uint64_t monotonic_nanoseconds();
// Nanoseconds since 1970-01-01 UTC, or nothing when the clock reads earlier than that.
std::optional<std::uint64_t> system_time_nanoseconds();

// Console.
// Windows: standard output is a console, or a pipe whose name passes
// is_terminal_pipe_name. POSIX: standard output is a terminal.
bool stdout_is_terminal();
// Whether a pipe name (UTF-8) is that of a terminal emulator's pseudo-terminal, such as
// \msys-1888ae32e00d56aa-pty0-to-master: after its last backslash it begins with "msys-"
// or "cygwin-" and contains "-pty".
inline bool is_terminal_pipe_name(std::string_view name) {
    const std::size_t last_backslash = name.rfind('\\');
    if (last_backslash != std::string_view::npos)
        name.remove_prefix(last_backslash + 1);
    const bool emulator_pipe = name.starts_with("msys-") || name.starts_with("cygwin-");
    return emulator_pipe && name.find("-pty") != std::string_view::npos;
}

// The standard output console's text attribute (Windows bit layout), or nothing when
// standard output is not a console.
std::optional<std::uint16_t> console_text_attribute();
// Sets the attribute; failures are ignored.
void set_console_text_attribute(std::uint16_t attribute);

// Stack capture: the calling thread's frames, innermost first, at most `max_frames` return
// addresses. The first is capture_stack's own frame. Names come from the platform's symbol
// lookup and the executable's own symbol table, demangled, without the compiler's clone
// suffixes. Where the file of the code has DWARF data (read once per file, on the first
// capture that needs it), each frame has its source position, and a return address inside
// inlined code gives one frame for each inlined routine before the routine that holds the
// code, named by the debug data. On the thread that handles a crash, the faulting frame is
// looked up at the faulting instruction itself, and the frames of the system's delivery of the
// fault (a signal's return trampoline, the exception dispatch) are left out.
struct StackFrame {
    std::uintptr_t address = 0;  // the return address, or the faulting instruction's (`exact`)
    std::uintptr_t routine = 0;  // where the routine holding the address starts; 0 = unknown
    std::string symbol;          // the routine's name; empty when unknown
    std::string file;            // as the build recorded it; empty when unknown
    std::uint32_t line = 0;
    std::uint32_t column = 0;  // 0 when unknown
    bool inlined = false;      // a routine inlined at the address (its `routine` is 0)
    bool in_program = false;   // code of the program itself, not of a library it loaded
    bool exact = false;        // the faulting frame of a crash: its address is no return address
};
//
std::vector<StackFrame> capture_stack(std::size_t max_frames);

// The same, where only the frames up to the first for which `positioned_through` says true
// (each frame of an address is asked, inlined ones first) get positions and inlined frames:
// the later addresses keep their names only, and their files' debug data is not read for
// them. Its own frame is the first.
using PositionedThrough = std::function<bool(const StackFrame&)>;
std::vector<StackFrame> capture_stack_through(std::size_t max_frames,
                                              const PositionedThrough& positioned_through);

// The frames of return addresses taken earlier in this process (innermost first), described
// as capture_stack describes its own.
std::vector<StackFrame> describe_stack(std::span<const std::uintptr_t> addresses,
                                       const PositionedThrough& positioned_through = {});

// Throw sites. While recording is on, every throw of a C++ exception through the C++ runtime
// (the program's own, the standard library's) keeps the return addresses of the throwing
// thread's stack, with no names looked up; off, a throw costs one relaxed load more.
void set_throw_site_recording(bool on);
// Inside a handler: the return addresses recorded where the exception being handled was
// thrown, innermost first, the first ones those of the recording (throw_site_routines).
// Empty when none was recorded for it: recording was off, it was thrown on another thread or
// raised again from an exception pointer.
std::vector<std::uintptr_t> handled_exception_throw_site();
// The start addresses of the routines that record a throw site, which sit on top of it.
std::span<const std::uintptr_t> throw_site_routines();

// Faults that end the process: a crash (a bad memory access, an illegal instruction, a
// division by zero, a stack overflow) or an abort.
struct FatalFault {
    const char* name = "";         // "SIGSEGV", "EXCEPTION_ACCESS_VIOLATION", ...
    const char* description = "";  // "segmentation fault", ...
    std::uint32_t code = 0;        // the signal number, or the exception code
};
// What to do about a fault, in two steps. `first_words` runs on the faulting thread with
// little room (on room kept for it on threads started through start_thread or the
// thread-creation hooks, and on the thread that installs the handlers): it writes what must
// get out, with nothing but write_standard, and returns what the second step needs of the
// thread. `close` then does the best-effort rest, on the faulting thread too, except after a
// stack overflow where the platform gives no room for it (then on a thread kept for it;
// `on_faulting_thread` says which). When `close` returns, or when another fault comes while
// they run, the process ends as the fault would have ended it. Faults on other threads
// meanwhile wait for that end.
struct FatalFaultHandlers {
    void* (*first_words)(const FatalFault& fault) = nullptr;
    void (*close)(const FatalFault& fault, void* faulting_thread,
                  bool on_faulting_thread) = nullptr;
};
// `handlers` must live as long as the process.
void install_fatal_fault_handlers(const FatalFaultHandlers* handlers);
// Ends the process as `fault` would have: by the signal's own action (the status says which
// signal) or with the exception code as the exit status.
[[noreturn]] void end_process_for_fault(const FatalFault& fault);
// Ends the process for the fault being handled if it has not ended `seconds` from now: for
// the best-effort work after a fault, which may never finish.
void end_process_for_fault_later(unsigned seconds);

// Runs `handler` on the thread that asks the process to end or to become another program,
// before anything else of that end happens, with the call as the program wrote it, in a few
// words: "exit(3)", "_exit(0)", "execvp(\"true\", ...)". The calls seen: exit, quick_exit,
// _exit, _Exit and the exec family; on Windows also ExitProcess and TerminateProcess of the
// process itself. Only calls in the process that set the handler reach it (a child after fork
// ends or execs as usual), and never the platform seam's own ends (exit_now and the ends after
// faults and interrupts). The call goes ahead when the handler returns. A raw exit system
// call passes unseen.
using ProcessExitHandler = void (*)(std::string_view call);
void set_process_exit_handler(ProcessExitHandler handler);

// Requests from outside to stop: SIGINT, SIGTERM and SIGHUP on POSIX; the console's control
// events (Ctrl-C, Ctrl-Break, the console's closing, log-off, shut-down) on Windows.
struct Interrupt {
    const char* name = "";         // "SIGTERM", "CTRL_C_EVENT", ...
    const char* description = "";  // "termination request", "Ctrl-C", ...
    std::uint32_t code = 0;        // the signal number, or the event's number
};
// What to do about an interrupt, in two steps, like a fault's. `first_words` runs at once, on
// whichever thread the system chose, with nothing but write_standard; it returns false when
// there is nothing to close (the process then ends at once). `close` then does the best-effort
// rest on a thread of the platform seam's own, which may lock and allocate; when it returns,
// or `kInterruptClosingSeconds` after the interrupt, or at a second interrupt, the process
// ends as the interrupt would have ended it: by the signal's default action on POSIX, with
// STATUS_CONTROL_C_EXIT on Windows. Never with status 0.
struct InterruptHandlers {
    bool (*first_words)(const Interrupt& interrupt) = nullptr;
    void (*close)(const Interrupt& interrupt) = nullptr;
};
inline constexpr unsigned kInterruptClosingSeconds = 5;
// `handlers` must live as long as the process.
void install_interrupt_handlers(const InterruptHandlers* handlers);

// C streams and standard output beside the report.
// Writes out what the C streams stdout and stderr hold and keeps them locked for the calling
// thread for good: a printf of any other thread then waits until the process ends. For a
// thread that holds the console to end the process.
void hold_c_streams();
// From now on whatever else writes to standard output (the C streams, writes to descriptor 1
// or to the standard output handle) reaches standard error instead, while
// write_standard(StandardStream::Output) goes on writing to the real standard output. What
// the C streams hold is written out first. Only the first call does anything.
void divert_standard_output_to_error();

// Files the run writes (log files, the shard status file).
enum class FileOpening {
    Truncate,  // created, or emptied when it exists
    Append,    // created when missing; an existing file keeps its contents
};
// A file open for writing. Bytes are written unchanged.
class OutputFile {
  public:
    virtual ~OutputFile() = default;
    // Writes every byte; the error's description is the system's text for the reason.
    virtual IoStatus write(std::string_view bytes) = 0;
};
// Opens the file at `path` (UTF-8) for writing without ever waiting for it: a FIFO that no
// one reads, or any file that cannot be opened at once, is an error (its description is the
// system's text for the reason, e.g. "No such device or address"). Writes wait as usual.
std::variant<std::unique_ptr<OutputFile>, IoError> open_output_file(const std::string& path,
                                                                    FileOpening opening);

// Destruction of thread_local objects.
// Makes sure that the destructors of a thread's thread_local objects run while their storage
// and the thread's other thread_local variables are still there, on every thread: the C++
// runtime's (std::thread and everything built on it) and start_thread's. On the C++ runtime's
// threads they run before the thread's cleanup set with set_thread_exit_cleanup. What this
// needs is done before the program's static constructors run, in every program that calls it
// anywhere; the call itself does nothing more.
void prepare_thread_local_destruction();

}  // namespace run_front_end::platform
