/*
 * Checks which frames of a stack a failure's trace shows and how it writes them. Most tests build
 * the stack by hand from StackFrame values, innermost frame first, and compare the whole text, so
 * they need no real failure. The capture tests at the end take real stacks through helpers that
 * are kept out of line, so that their names are known. The trace mode and the throw-site recording
 * outlive a test, so the tests that change them set them again at their end.
 */
#include "stack_trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "environment_names.h"
#include "platform.h"

namespace {

using run_front_end::StackTraceMode;
using run_front_end::platform::StackFrame;

// Captures the stack from a routine of its own, so the frames below are known.
[[gnu::noinline]] std::vector<StackFrame> frames_from_here() {
    // The capture lists itself as frame 0 and this routine as frame 1, which the capture test
    // below relies on. If this routine were inlined into the test, it would have no start address
    // of its own to compare with.
    std::vector<StackFrame> frames = run_front_end::platform::capture_stack(8);
    frames.shrink_to_fit();  // keeps the capture from being this routine's last call
    return frames;
}

// A volatile is read anew at run time, so the compiler cannot conclude that refresh_or_throw
// always throws and drop the code that follows its calls.
volatile bool g_refresh_fails = true;

// Throws from a routine of its own, so the throw site is known.
[[gnu::noinline]] int refresh_or_throw(int card) {
    if (g_refresh_fails)
        throw std::runtime_error("refresh failed");
    return card;
}

// The trimmed text of the throw site of the exception that `body` lets escape, or of none.
template <typename Body>
std::string throw_site_text_of(Body body) {
    try {
        body();
    } catch (...) {
        // The site has to be asked for inside the handler: after the catch block there is no
        // handled exception left to ask about.
        const std::vector<std::uintptr_t> site =
            run_front_end::platform::handled_exception_throw_site();
        // An empty site means that none was recorded for this exception, as when recording is off.
        // That is kept apart from "nothing thrown", so a test can tell a missing record from a
        // body that returned.
        if (site.empty())
            return "none";
        // The recorded addresses are first turned into frames with names. The last argument lists
        // routines that belong to the recording, which are left out at the inner end even where
        // their frames have no names.
        return run_front_end::format_throw_site_trace(
            run_front_end::platform::describe_stack(site), StackTraceMode::Trimmed,
            run_front_end::platform::throw_site_routines());
    }
    return "nothing thrown";
}

[[gnu::noinline]] std::string trace_from_here(StackTraceMode mode) {
    // As in frames_from_here, work remains after the call, so it cannot become a tail call and
    // this routine's frame is still on the stack when the trace is made.
    std::string text = run_front_end::render_stack_trace(mode);
    text.shrink_to_fit();
    return text;
}

}  // namespace

namespace run_front_end {
namespace {

constexpr std::string_view kTrimmedNote =
    "note: Some details are omitted, run with `TESTRUN_BACKTRACE=full` for a verbose "
    "backtrace.\n";

// Two values are matched exactly: "0" turns traces off and "full" asks for the complete form. The
// other values here, the empty one included, give the trimmed form. The rows with a space, with
// capitals or with a longer word show that nothing is stripped, folded or matched by its
// beginning.
TEST(StackTraceMode, FollowsTheBacktraceVariable) {
    const struct {
        std::optional<std::string> value;  // nothing: the variable is absent
        StackTraceMode mode;
    } cases[] = {
        {std::nullopt, StackTraceMode::Off}, {"0", StackTraceMode::Off},
        {"full", StackTraceMode::Complete},  {"", StackTraceMode::Trimmed},
        {"1", StackTraceMode::Trimmed},      {"yes", StackTraceMode::Trimmed},
        {"00", StackTraceMode::Trimmed},     {" 0", StackTraceMode::Trimmed},
        {"0 ", StackTraceMode::Trimmed},     {"FULL", StackTraceMode::Trimmed},
        {"full ", StackTraceMode::Trimmed},  {"fullest", StackTraceMode::Trimmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? "\"" + *c.value + "\"" : "absent");
        // A null pointer stands for an absent variable, which keeps it apart from an empty one:
        // absent is Off, while "" is Trimmed.
        EXPECT_EQ(stack_trace_mode_for(c.value ? &*c.value : nullptr), c.mode);
    }
}

TEST(StackTraceMode, IsWhatWasSet) {
    // The mode applies beyond this test, so the one in force is remembered here. The loop uses
    // EXPECT_EQ because a failed ASSERT_EQ would return before the last line puts it back.
    const StackTraceMode before = stack_trace_mode();
    for (const StackTraceMode mode :
         {StackTraceMode::Complete, StackTraceMode::Trimmed, StackTraceMode::Off}) {
        set_stack_trace_mode(mode);
        EXPECT_EQ(stack_trace_mode(), mode);
    }
    set_stack_trace_mode(before);
}

// Everything but the symbol keeps the default of StackFrame, so such a frame has no source
// position to print. An empty symbol makes a frame without a name, which is shown as <unknown>.
StackFrame named(std::string symbol) {
    StackFrame frame;
    frame.symbol = std::move(symbol);
    return frame;
}

// For the complete form, which prints the address in front of the name. The trimmed form does not
// print it.
StackFrame at(std::uintptr_t address, std::string symbol) {
    StackFrame frame = named(std::move(symbol));
    frame.address = address;
    return frame;
}

// Such a frame has no name, so only the start address of its routine can show that it belongs to
// the failure routines.
StackFrame starting_at(std::uintptr_t routine) {
    StackFrame frame;
    frame.routine = routine;
    return frame;
}

StackFrame placed(std::string symbol, std::string file, std::uint32_t line, std::uint32_t column) {
    StackFrame frame = named(std::move(symbol));
    frame.file = std::move(file);
    frame.line = line;
    frame.column = column;
    return frame;
}

// An inlined call shares the machine frame of the routine it was merged into. In the lists below
// it therefore stands just before that routine, as the next frame inwards.
StackFrame inlined(std::string symbol, std::string file, std::uint32_t line, std::uint32_t column) {
    StackFrame frame = placed(std::move(symbol), std::move(file), line, column);
    frame.inlined = true;
    return frame;
}

// Where the front end starts every thread a test starts (below: the thread library's).
const StackFrame kThreadStart = named(
    "run_front_end::(anonymous namespace)::run_test_started_thread(void*, void* (*)(void*), "
    "void*)");

// The routines that lie between a failed check and the capture, as a build names them.
const std::vector<StackFrame> kFailurePath = {
    named("run_front_end::platform::capture_stack(unsigned long)"),
    named("run_front_end::render_stack_trace[abi:cxx11](run_front_end::StackTraceMode)"),
    named("run_front_end::report_failure(run_front_end::FailureStop const&)"),
    named("run_front_end::raise_failure(std::__cxx11::basic_string<char, "
          "std::char_traits<char>, std::allocator<char> >, run_front_end::SourceLocation "
          "const&)"),
    named("run_front_end::raise_failure(std::__cxx11::basic_string<char, "
          "std::char_traits<char>, std::allocator<char> >, std::source_location)"),
};

// The runner of a test body (as a build names it) and the worker machinery outside it.
std::string runner_of(const std::string& body) {
    // The body's name is part of the runner's own name, as its template argument. That is what
    // ties a runner to its body, so a row whose body is not scoped_refresh needs a runner made
    // with the matching name.
    return "std::optional<std::__cxx11::basic_string<char, std::char_traits<char>, "
           "std::allocator<char> > > run_front_end::run_body<&(anonymous namespace)::" +
           body + ">()";
}
const std::string kRunner = runner_of("scoped_refresh");
// The two nameless frames at the outer end would print as <unknown> if the cut at the runner went
// wrong, so each row that ends with kWorker checks that cut as well.
const std::vector<StackFrame> kWorker = {
    named("run_front_end::(anonymous namespace)::run_worker_body(run_front_end::(anonymous "
          "namespace)::PendingTest const&, run_front_end::RunOptions const&, "
          "std::shared_ptr<run_front_end::CompletionChannel> const&)"),
    named("run_front_end::platform::(anonymous namespace)::thread_entry(void*)"),
    named(""),
    named(""),
};

// The parts are given from the innermost outwards, as the frames are: first the failure routines,
// then the test's own frames and the runner, then the worker.
std::vector<StackFrame> join(std::initializer_list<std::vector<StackFrame>> parts) {
    std::vector<StackFrame> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A path recorded with slashes as traces write it: with the system's separators.
std::string reported(std::string path) {
    // One character is replaced by one character, in the copy that the parameter holds. Rows whose
    // recorded path already has backslashes do not come through here: those are expected as they
    // were recorded.
    for (char& c : path)
        c = reported_path_char(c);
    return path;
}

// One stack and the text expected for it. Routines in `failure_routines` are start addresses that
// count as failure routines even when a frame has no name. It is empty by default, so most rows
// depend on names alone.
struct TrimCase {
    const char* what;
    std::vector<StackFrame> frames;
    std::string shown;  // the frame lines between "stack backtrace:" and the note
    std::vector<std::uintptr_t> failure_routines = {};
};

// The trace is cut at both ends: the failure routines go at the inner end, and the test's entry
// goes with all that lies outside it. Front-end frames left between test frames become one line
// with their count, while those next to a cut end go without a line. The frames that stay are
// numbered without gaps: with three front-end frames between inner() and outer(), these two are 0
// and 1 and the line between them says 3.
TEST(StackTraceFormat, TrimmedLeavesOutTheFrontEndsOwnFrames) {
    // The runner's frame is shown only where the body has no frame of its own, because it then
    // holds the body's code. scoped_refresh_helper() merely begins with the body's name, so the
    // runner stays as frame 1 there. Whether a frame is the front end's depends on the routine's
    // own name, not on a mention: timed(run_front_end::Bencher&) has the front end in a parameter,
    // and run_front_end_extras shares only the first letters, so both are the test's. A result
    // type in front, as with must_exist, does not hide the routine's name.
    const TrimCase cases[] = {
        {"a body with its own frame: only the body stays",
         join({kFailurePath,
               {named("(anonymous namespace)::scoped_refresh()"), named(kRunner)},
               kWorker}),
         "   0: (anonymous namespace)::scoped_refresh()\n"},
        {"a body folded into its runner: the runner's frame is the body's",
         join({kFailurePath, {named(kRunner)}, kWorker}), "   0: " + kRunner + "\n"},
        {"a runner whose inner frame is another routine holds the body's code",
         join({kFailurePath,
               {named("(anonymous namespace)::scoped_refresh_helper()"), named(kRunner)},
               kWorker}),
         "   0: (anonymous namespace)::scoped_refresh_helper()\n"
         "   1: " +
             kRunner + "\n"},
        {"check helpers are failure routines, also with a result type before the name",
         join({kFailurePath,
               {named("void run_front_end::check_comparison<(run_front_end::Comparison)0, "
                      "dashboard::CardRefreshState, dashboard::CardRefreshState>("
                      "dashboard::CardRefreshState const&, "
                      "dashboard::CardRefreshState const&, std::source_location)"),
                named("run_front_end::check_that(bool, std::basic_string_view<char, "
                      "std::char_traits<char> >, std::source_location)"),
                named("dashboard::RecipientCard const& run_front_end::must_exist<"
                      "dashboard::RecipientCard>(dashboard::RecipientCard const*, "
                      "std::basic_string_view<char, std::char_traits<char> >, "
                      "std::source_location)"),
                named("run_front_end::CheckedCell<std::vector<std::__cxx11::basic_string<char, "
                      "std::char_traits<char>, std::allocator<char> > > >::borrow_mut("
                      "std::source_location) const"),
                named("(anonymous namespace)::RecordingBackend::refresh_all() const"),
                named("(anonymous namespace)::scoped_refresh()"), named(kRunner)},
               kWorker}),
         "   0: (anonymous namespace)::RecordingBackend::refresh_all() const\n"
         "   1: (anonymous namespace)::scoped_refresh()\n"},
        {"frames without names inside the test stay, numbered in turn",
         join({kFailurePath,
               {named(""),
                named("dashboard::set_refreshing(dashboard::DashboardState&, "
                      "std::basic_string_view<char, std::char_traits<char> >, bool)"),
                named("(anonymous namespace)::scoped_refresh()"), named(kRunner)},
               kWorker}),
         "   0: <unknown>\n"
         "   1: dashboard::set_refreshing(dashboard::DashboardState&, "
         "std::basic_string_view<char, std::char_traits<char> >, bool)\n"
         "   2: (anonymous namespace)::scoped_refresh()\n"},
        {"one front-end frame between test frames is one omitted frame",
         join({kFailurePath,
               {named("(anonymous namespace)::timed()::{lambda()#1}::operator()() const"),
                named("void run_front_end::Bencher::iter<(anonymous "
                      "namespace)::timed()::{lambda()#1}>((anonymous "
                      "namespace)::timed()::{lambda()#1}&&)"),
                named("(anonymous namespace)::timed()"), named(runner_of("timed"))},
               kWorker}),
         "   0: (anonymous namespace)::timed()::{lambda()#1}::operator()() const\n"
         "      [... omitted 1 frame ...]\n"
         "   1: (anonymous namespace)::timed()\n"},
        {"a longer run is counted in frames",
         join({kFailurePath,
               {named("(anonymous namespace)::inner()"),
                named("run_front_end::for_each_card(std::function<void ()> const&)"),
                named("run_front_end::with_cards(std::function<void ()> const&)"),
                named("run_front_end::visit()"), named("(anonymous namespace)::outer()"),
                named(runner_of("outer"))},
               kWorker}),
         "   0: (anonymous namespace)::inner()\n"
         "      [... omitted 3 frames ...]\n"
         "   1: (anonymous namespace)::outer()\n"},
        {"front-end frames next to the runner are left out without a line",
         join({kFailurePath,
               {named("(anonymous namespace)::scoped_refresh()"),
                named("run_front_end::call_body(void (*)())"), named(kRunner)},
               kWorker}),
         "   0: (anonymous namespace)::scoped_refresh()\n"},
        {"names that only mention the front end belong to the test",
         join({kFailurePath,
               {named("(anonymous namespace)::timed(run_front_end::Bencher&)"),
                named("run_front_end_extras::helper()"), named(runner_of("timed"))},
               kWorker}),
         "   0: (anonymous namespace)::timed(run_front_end::Bencher&)\n"
         "   1: run_front_end_extras::helper()\n"},
        {"a thread a test starts: its routine and what is outside it go",
         join({kFailurePath,
               {named("(anonymous namespace)::worker_fails()::{lambda()#1}::operator()() const"),
                named("std::_Function_handler<void (), (anonymous "
                      "namespace)::worker_fails()::{lambda()#1}>::_M_invoke(std::_Any_data "
                      "const&)"),
                named("run_front_end::TestThread::TestThread(std::function<void "
                      "()>)::{lambda()#1}::operator()() const"),
                named("std::thread::_State_impl<std::thread::_Invoker<std::tuple<"
                      "run_front_end::TestThread::TestThread(std::function<void ()>)::{lambda()#1}"
                      "> > >::_M_run()"),
                named("")}}),
         "   0: (anonymous namespace)::worker_fails()::{lambda()#1}::operator()() const\n"},
        {"a thread a test starts, with its routine folded into the thread start: the thread "
         "start's machinery is not shown in its place",
         join({kFailurePath,
               {named("std::_Function_handler<void (), (anonymous "
                      "namespace)::worker_fails()::{lambda()#1}>::_M_invoke(std::_Any_data "
                      "const&)"),
                named("std::thread::_State_impl<std::thread::_Invoker<std::tuple<"
                      "run_front_end::TestThread::TestThread(std::function<void ()>)::{lambda()#1}"
                      "> > >::_M_run()"),
                named(""), named("")}}),
         ""},
        {"no test entry (the main thread): everything outside the failure routines stays",
         join({kFailurePath,
               {named("run_front_end::read_thread_count(run_front_end::Environment const&)"),
                named("run_front_end::run_static_suite(int, char**, "
                      "std::span<run_front_end::TestDescriptor const, 18446744073709551615ul>)"),
                named("main"), named("")}}),
         "   0: run_front_end::read_thread_count(run_front_end::Environment const&)\n"
         "   1: run_front_end::run_static_suite(int, char**, "
         "std::span<run_front_end::TestDescriptor const, 18446744073709551615ul>)\n"
         "   2: main\n"
         "   3: <unknown>\n"},
        {"frames without names are failure routines when their routine is one",
         join({{starting_at(0x1000), starting_at(0x2000), starting_at(0x3000)},
               {named("(anonymous namespace)::scoped_refresh()"), named(kRunner)},
               kWorker}),
         "   0: (anonymous namespace)::scoped_refresh()\n",
         {0x1000, 0x2000, 0x3000}},
        {"a frame of an unknown routine is no failure routine",
         join({{starting_at(0x1000), starting_at(0x2000), starting_at(0x4000)},
               {named("(anonymous namespace)::scoped_refresh()"), named(kRunner)},
               kWorker}),
         "   0: <unknown>\n"
         "   1: (anonymous namespace)::scoped_refresh()\n",
         {0x1000, 0x2000, 0x3000}},
        {"cold parts and clones of routines are recognised",
         join({kFailurePath,
               {named("run_front_end::report_failure(run_front_end::FailureStop const&) "
                      "[clone .cold]"),
                named("(anonymous namespace)::scoped_refresh() [clone .cold]"),
                named(kRunner + " [clone .constprop.0]")},
               kWorker}),
         "   0: (anonymous namespace)::scoped_refresh() [clone .cold]\n"},
        {"source positions, with and without a column",
         join({kFailurePath,
               {placed("(anonymous namespace)::helper()", "crates\\app\\src\\model.cpp", 12, 0),
                placed("(anonymous namespace)::scoped_refresh()",
                       "crates\\app\\tests\\dashboard_refresh_tests.cpp", 91, 5),
                named(kRunner)},
               kWorker}),
         "   0: (anonymous namespace)::helper()\n"
         "             at crates\\app\\src\\model.cpp:12\n"
         "   1: (anonymous namespace)::scoped_refresh()\n"
         "             at crates\\app\\tests\\dashboard_refresh_tests.cpp:91:5\n"},
        {"a body inlined into its runner is a frame of its own, named by the debug data",
         join({kFailurePath,
               {inlined("run_front_end::check_that", "run_front_end/include/checks.h", 19, 9),
                inlined("(anonymous namespace)::scoped_refresh", "crates/app/tests/suite.cpp", 94,
                        5),
                placed(kRunner, "run_front_end/include/test_descriptor.h", 59, 9)},
               kWorker}),
         "   0: (anonymous namespace)::scoped_refresh\n"
         "             at " +
             reported("crates/app/tests/suite.cpp") + ":94:5\n"},
        {"a std::thread a test started: nothing below the thread's own routine",
         join({kFailurePath,
               {inlined("(anonymous namespace)::helper_fails::{lambda}::operator()",
                        "tests/fixtures/threads.cpp", 55, 9),
                inlined("std::__invoke_impl<void, (anonymous "
                        "namespace)::helper_fails()::<lambda()> >",
                        "/usr/include/c++/12/bits/invoke.h", 61, 36),
                named("std::thread::_State_impl<std::thread::_Invoker<std::tuple<(anonymous "
                      "namespace)::helper_fails()::{lambda()#1}> > >::_M_run()"),
                named("execute_native_thread_routine"), kThreadStart, named(""), named("")}}),
         "   0: (anonymous namespace)::helper_fails::{lambda}::operator()\n"
         "             at " +
             reported("tests/fixtures/threads.cpp") + ":55:9\n"},
        {"std::async: its call wrappers and the once-only call go too",
         join({kFailurePath,
               {named("(anonymous namespace)::async_fails()::{lambda()#1}::operator()() const"),
                named("(anonymous namespace)::check_all(int)"),
                named("std::__future_base::_Task_setter<std::unique_ptr<std::__future_base::"
                      "_Result<void>, std::__future_base::_Result_base::_Deleter>, "
                      "std::thread::_Invoker<std::tuple<(anonymous namespace)::async_fails()::"
                      "{lambda()#1}> >, void>::operator()() const"),
                named("std::_Function_handler<...>::_M_invoke(std::_Any_data const&)"),
                named("__pthread_once_slow"), named(""), named("pthread_once"),
                named("std::thread::_State_impl<...>::_M_run()"),
                named("execute_native_thread_routine"), kThreadStart, named("")}}),
         "   0: (anonymous namespace)::async_fails()::{lambda()#1}::operator()() const\n"
         "   1: (anonymous namespace)::check_all(int)\n"},
        {"a started thread's routine folded into the standard library's thread start, or "
         "left by a tail call: nothing is shown",
         join({kFailurePath,
               {named(""), named("std::thread::_State_impl<...>::_M_run()"),
                named("execute_native_thread_routine"), kThreadStart, named("")}}),
         ""},
        {"no test entry: the threads' start is never shown, of any system",
         join({kFailurePath,
               {named("(anonymous namespace)::poll_cards()"),
                named("std::thread::_State_impl<std::thread::_Invoker<std::tuple<void "
                      "(*)()> > >::_M_run()"),
                named("execute_native_thread_routine"), named("start_thread"), named("clone3"),
                named("(anonymous namespace)::watch_cards()"), named("pthread_create_wrapper"),
                named("_beginthreadex_trampoline"), named("BaseThreadInitThunk"),
                named("RtlUserThreadStart")}}),
         "   0: (anonymous namespace)::poll_cards()\n"
         "      [... omitted 4 frames ...]\n"
         "   1: (anonymous namespace)::watch_cards()\n"},
        {"an exception that left a worker's test: no test frame is left on the stack",
         join({{named("run_front_end::report_escaped_exception(std::optional<std::__cxx11::"
                      "basic_string<char, std::char_traits<char>, std::allocator<char> > > "
                      "const&)"),
                named("run_front_end::(anonymous namespace)::run_worker_body(run_front_end::("
                      "anonymous namespace)::WorkerJob&)")},
               kWorker}),
         ""},
        {"an exception that left a started thread's routine",
         join({{named("run_front_end::report_escaped_exception(std::optional<std::__cxx11::"
                      "basic_string<char, std::char_traits<char>, std::allocator<char> > > "
                      "const&)"),
                named("run_front_end::report_escaped_thread_exception()"), kThreadStart,
                named("")}}),
         ""},
        {"nothing captured", {}, ""},
    };
    // For a started thread the cut falls just outside the thread's own routine. Where that routine
    // was folded away, the text stays empty rather than showing the library's call wrappers
    // instead. The main thread has no entry to cut at, so `main` and the nameless frame beyond it
    // stay. In the rows with addresses, 0x3000 is in the list and its frame goes, while 0x4000 is
    // not, so its frame becomes number 0 as <unknown>.
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The heading and the note are expected even when `shown` is empty, also for a stack
        // without any frames. Comparing the whole text makes a stray frame, a wrong number or a
        // changed indent fail the row.
        EXPECT_EQ(format_stack_trace(c.frames, StackTraceMode::Trimmed, c.failure_routines),
                  "stack backtrace:\n" + c.shown + std::string(kTrimmedNote));
    }
}

// No failed check is on these stacks. The inner end holds the recording's routine and the
// runtime's throw instead, and the trace starts just outside them. Library frames beyond the throw
// stay, because they tell what the test called: the vector::at row starts with
// __throw_out_of_range_fmt as frame 0 and reaches the test's function at 2.
TEST(StackTraceFormat, ThrowSiteTraceStartsWhereTheTestsCodeThrew) {
    // The recording's own routine starts at 0x1000; the C++ runtime's throw is named.
    const std::vector<StackFrame> recording = {starting_at(0x1000), named("__cxa_throw")};
    // The outer end is cut as in a failure's trace. In the thread row the last frame shown is the
    // lambda of refresh_all, and the five frames from _M_run() to clone3 go. The row with the wrap
    // does not use `recording`, since there the runtime's throw appears under two other names, one
    // after the other.
    const TrimCase cases[] = {
        {"thrown two frames below the test's function",
         join({recording,
               {named("(anonymous namespace)::fetch_card(int)"),
                named("(anonymous namespace)::refresh_card(int)"),
                named("(anonymous namespace)::scoped_refresh()"), named(kRunner)},
               kWorker}),
         "   0: (anonymous namespace)::fetch_card(int)\n"
         "   1: (anonymous namespace)::refresh_card(int)\n"
         "   2: (anonymous namespace)::scoped_refresh()\n"},
        {"thrown inside the standard library: from the library's frame the test called",
         join({recording,
               {named("std::__throw_out_of_range_fmt(char const*, ...)"),
                inlined("std::vector<int, std::allocator<int> >::at(unsigned long) const",
                        "/usr/include/c++/12/bits/stl_vector.h", 1194, 16),
                placed("(anonymous namespace)::scoped_refresh()", "tests/suite.cpp", 9, 30),
                named(kRunner)},
               kWorker}),
         "   0: std::__throw_out_of_range_fmt(char const*, ...)\n"
         "   1: std::vector<int, std::allocator<int> >::at(unsigned long) const\n"
         "             at " +
             reported("/usr/include/c++/12/bits/stl_vector.h") +
             ":1194:16\n"
             "   2: (anonymous namespace)::scoped_refresh()\n"
             "             at " +
             reported("tests/suite.cpp") + ":9:30\n"},
        {"the wrap of the runtime's throw and a sanitizer's interception are the throw too",
         join({{starting_at(0x1000), named("__wrap___cxa_throw"),
                named("___interceptor___cxa_throw"),
                named("(anonymous namespace)::scoped_refresh()"), named(kRunner)},
               kWorker}),
         "   0: (anonymous namespace)::scoped_refresh()\n"},
        {"thrown in a thread the test started: down to the thread's own routine",
         join({recording,
               {named("(anonymous namespace)::fetch_card(int)"),
                inlined("(anonymous namespace)::refresh_all::{lambda}::operator()",
                        "tests/suite.cpp", 14, 40),
                named("std::thread::_State_impl<std::thread::_Invoker<std::tuple<(anonymous "
                      "namespace)::refresh_all()::{lambda()#1}> > >::_M_run()"),
                named("execute_native_thread_routine"), kThreadStart, named("start_thread"),
                named("clone3")}}),
         "   0: (anonymous namespace)::fetch_card(int)\n"
         "   1: (anonymous namespace)::refresh_all::{lambda}::operator()\n"
         "             at " +
             reported("tests/suite.cpp") + ":14:40\n"},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The 0x1000 here has to agree with the frame in the rows: that frame has no name, so its
        // address is all that marks it as the recording's.
        EXPECT_EQ(format_throw_site_trace(c.frames, StackTraceMode::Trimmed, {{0x1000}}),
                  "stack backtrace:\n" + c.shown + std::string(kTrimmedNote));
    }
    // A failure's trace is no throw's: a check that fails while an exception unwinds keeps
    // the frames of the throw that lie between it and the test.
    const std::vector<StackFrame> unwinding =
        join({kFailurePath,
              {named("(anonymous namespace)::Guard::~Guard()"), named("__cxa_throw"),
               named("(anonymous namespace)::scoped_refresh()"), named(kRunner)},
              kWorker});
    // No list of routines is passed, so kFailurePath is recognised by its names. The check failed
    // in ~Guard(), which ran because of the throw, so the destructor is frame 0 and the throw
    // frame 1. Through format_throw_site_trace a throw at the inner end would be left out.
    EXPECT_EQ(format_stack_trace(unwinding, StackTraceMode::Trimmed),
              "stack backtrace:\n"
              "   0: (anonymous namespace)::Guard::~Guard()\n"
              "   1: __cxa_throw\n"
              "   2: (anonymous namespace)::scoped_refresh()\n" +
                  std::string(kTrimmedNote));
}

TEST(StackTraceFormat, TrimmedExaminesAtMost101Frames) {
    // Failure routines, then deep recursion in test code, with the runner out of reach.
    std::vector<StackFrame> frames = kFailurePath;
    // The 150 includes the 5 failure routines, so 145 calls of descend follow them. The runner
    // then stands at index 150, while the last frame examined is at index 100.
    while (frames.size() < 150)
        frames.push_back(named("(anonymous namespace)::descend(int)"));
    frames.push_back(named(kRunner));
    const std::string text = format_stack_trace(frames, StackTraceMode::Trimmed);

    std::string expected = "stack backtrace:\n";
    // Frames that are left out count towards the limit too: of the 101 examined, the 5 of
    // kFailurePath are dropped, and 96 stay with the numbers 0 to 95. The 5 has to follow the
    // length of kFailurePath. The runner is not found, so nothing is cut at the outer end.
    for (int number = 0; number < 101 - 5; ++number) {
        const std::string digits = std::to_string(number);
        // Numbers are padded to four columns: 7 gets three spaces in front and 42 gets two.
        expected += std::string(4 - digits.size(), ' ') + digits +
                    ": (anonymous namespace)::descend(int)\n";
    }
    EXPECT_EQ(text, expected + std::string(kTrimmedNote));
}

TEST(StackTraceFormat, CompleteShowsEveryFrameWithItsAddress) {
    const std::vector<StackFrame> frames = {
        at(0x401000, "run_front_end::platform::capture_stack(unsigned long)"),
        at(0x7ffd1234abcd, "run_front_end::report_failure(run_front_end::FailureStop const&)"),
        at(0x402000, "(anonymous namespace)::scoped_refresh()"),
        placed("run_front_end::run_body<&(anonymous namespace)::scoped_refresh>()",
               "run_front_end\\test_descriptor.h", 59, 0),
        at(0x7f0000000001, ""),
    };
    // The address takes as many digits as a pointer has.
    const auto address = [](std::string digits) {
        // Two digits stand for each byte: with pointers of 8 bytes that makes 16, so "401000" gets
        // ten zeros in front.
        return "0x" + std::string(2 * sizeof(std::uintptr_t) - digits.size(), '0') + digits;
    };
    EXPECT_EQ(format_stack_trace(frames, StackTraceMode::Complete),
              "stack backtrace:\n"
              "   0: " +
                  address("401000") +
                  " - run_front_end::platform::capture_stack(unsigned long)\n"
                  "   1: " +
                  address("7ffd1234abcd") +
                  " - run_front_end::report_failure(run_front_end::FailureStop const&)\n"
                  "   2: " +
                  address("402000") +
                  " - (anonymous namespace)::scoped_refresh()\n"
                  "   3: " +
                  address("0") +
                  " - run_front_end::run_body<&(anonymous namespace)::scoped_refresh>()\n"
                  "             at run_front_end\\test_descriptor.h:59\n"
                  "   4: " +
                  address("7f0000000001") + " - <unknown>\n");
}

TEST(StackTraceFormat, FrameNumbersStandRightAlignedInFourColumns) {
    // With 1001 frames the last number is 1000, the first to fill all four columns. It takes the
    // complete form to get there, since the trimmed one examines no more than 101 frames.
    std::vector<StackFrame> frames(1001, named("f()"));
    const std::string text = format_stack_trace(frames, StackTraceMode::Complete);
    // The numbers lie on both sides of each change of width: 9 and 10, 99 and 100, 999 and 1000.
    // The line break in front and the colon behind fix the padding exactly, so one space too many
    // or too few is not found.
    for (const std::string line :
         {"\n   9: 0x", "\n  10: 0x", "\n  99: 0x", "\n 100: 0x", "\n 999: 0x", "\n1000: 0x"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

// A program's frame: the test's code is the program's own.
StackFrame in_program(StackFrame frame) {
    // Frames from the other builders are not marked as the program's, so a row has to wrap a frame
    // in this call to make it count as the program's own code.
    frame.in_program = true;
    return frame;
}

// A frame gives the position only if it passes three tests: it is the program's own code, it has a
// source position, and it is not the front end's. The rows fail one of these at a time: `library`
// is not the program's, f() has no position, and close_after_crash() has both but belongs to the
// front end.
TEST(StackTraceFormat, TheTestsPositionIsItsFirstFrameOfTheProgramsOwnCode) {
    const StackFrame library = placed("abort", "dlls\\msvcrt\\except.c", 261, 13);
    // This frame lies inside `body`, and both would qualify. The innermost wins, so the first row
    // expects 12:8 and not 20:5.
    const StackFrame helper =
        in_program(placed("(anonymous namespace)::write_through(int*)", "tests/t.cpp", 12, 8));
    const StackFrame body =
        in_program(placed("(anonymous namespace)::scoped_refresh()", "tests/t.cpp", 20, 5));
    const struct {
        const char* what;
        std::vector<StackFrame> frames;
        std::optional<std::string> position;
    } cases[] = {
        {"a library's frame with debug data is passed over",
         join({kFailurePath, {named(""), library, helper, body, named(kRunner)}, kWorker}),
         reported("tests/t.cpp") + ":12:8"},
        {"no frame of the program's code with a position: nothing",
         join({kFailurePath,
               {library, in_program(named("(anonymous namespace)::f()"))},
               {named(kRunner)},
               kWorker}),
         std::nullopt},
        {"a stack too deep to reach the test's entry: the front end's frames are no place",
         join({{in_program(placed("run_front_end::(anonymous namespace)::close_after_crash()",
                                  "run_front_end/run/process_faults.cpp", 80, 61)),
                helper, helper}}),
         reported("tests/t.cpp") + ":12:8"},
    };
    for (const auto& c : cases) {
        const std::optional<SourceLocation> found = first_shown_position(c.frames);
        // Both sides are made optional texts, so that "no position" can be compared as a value of
        // its own. It is not the same as a position with an empty text.
        EXPECT_EQ(found ? std::optional<std::string>(found->to_text()) : std::nullopt, c.position)
            << c.what;
    }
}

TEST(StackTraceCapture, NamesTheCallersRoutineAndWhereItStarts) {
    const std::vector<StackFrame> frames = frames_from_here();
    // Frames 0 and 1 are read below, so a shorter stack has to end the test here instead of being
    // read past its end.
    ASSERT_GE(frames.size(), 3u);
    // The parameter is a 64-bit size. Where long has 8 bytes its type is written as unsigned long,
    // and on 64-bit Windows, where long has 4, as unsigned long long.
    EXPECT_EQ(frames[0].symbol, "run_front_end::platform::capture_stack(unsigned long" +
                                    std::string(sizeof(long) == 8 ? "" : " long") + ")");
    // `routine` is where the function starts, not where it was executing, so it can be compared
    // with the function's own address.
    EXPECT_EQ(frames[0].routine, reinterpret_cast<std::uintptr_t>(&platform::capture_stack));
    // A routine that is not exported is named too.
    EXPECT_EQ(frames[1].symbol, "(anonymous namespace)::frames_from_here()");
    EXPECT_EQ(frames[1].routine, reinterpret_cast<std::uintptr_t>(&frames_from_here));
    // The address lies within the routine, past its start, because the call to the capture had
    // already been made when the stack was taken.
    EXPECT_GT(frames[1].address, frames[1].routine);
}

TEST(StackTraceCapture, TrimmedTraceStartsAtTheCaller) {
    // No check has failed here, yet capture_stack and render_stack_trace are trimmed as they are
    // after a failure, which makes the helper frame 0.
    const std::string text = trace_from_here(StackTraceMode::Trimmed);
    // clang tags the name of a routine that returns a std::string with its ABI.
    EXPECT_TRUE(
        text.starts_with("stack backtrace:\n"
                         "   0: (anonymous namespace)::trace_from_here"))
        << text;
    // The parameter list is looked for apart from the name, since a tag may stand between the two.
    // The line break shows that the frame's line ends right after it.
    EXPECT_NE(text.find("(run_front_end::StackTraceMode)\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(kTrimmedNote));
}

TEST(StackTraceCapture, ThrowSiteIsThatOfTheHandledExceptionsThrow) {
    constexpr std::string_view kThrower =
        "stack backtrace:\n   0: (anonymous namespace)::refresh_or_throw";
    // The site is taken down while the exception is being thrown, so recording has to be on before
    // the body runs. Whether it was on already depends on the trace mode of this run.
    platform::set_throw_site_recording(true);
    EXPECT_TRUE(throw_site_text_of([] { return refresh_or_throw(1); }).starts_with(kThrower));
    // Thrown again: still where it was first thrown.
    EXPECT_TRUE(throw_site_text_of([] {
                    try {
                        refresh_or_throw(1);
                    } catch (...) {
                        // A bare throw passes the same exception on through the runtime's rethrow,
                        // not through a new throw, so the site recorded first remains the one to
                        // report.
                        throw;
                    }
                }).starts_with(kThrower));
    // Caught and another thrown: where the other was.
    const std::string replaced = throw_site_text_of([] {
        try {
            refresh_or_throw(1);
        } catch (const std::runtime_error&) {
            // This makes a second exception while the first is still being handled. The outer
            // handler catches the second, so the lookup has to go by the exception being handled
            // there and not by the first one recorded.
            throw std::logic_error("no fallback");
        }
    });
    // The call to refresh_or_throw was unwound before the second throw, so its name can appear
    // only if the wrong exception's site was taken.
    EXPECT_EQ(replaced.find("refresh_or_throw"), std::string::npos) << replaced;
    // How a lambda is named differs between compilers, so only the start of frame 0 is compared.
    // It still rules out "none" and "nothing thrown".
    EXPECT_TRUE(replaced.starts_with("stack backtrace:\n   0: ")) << replaced;
    platform::set_throw_site_recording(false);
    EXPECT_EQ(throw_site_text_of([] { return refresh_or_throw(1); }), "none");
    // The setting is worked out from the trace mode, not put back from a remembered value:
    // recording is on for the tests that follow unless traces are off.
    platform::set_throw_site_recording(stack_trace_mode() != StackTraceMode::Off);
}

TEST(StackTraceCapture, CompleteTraceShowsTheCaptureItself) {
    const std::string text = trace_from_here(StackTraceMode::Complete);
    // The " - " in front ties each search to the start of a frame's name, right after its address,
    // so a mention inside another frame's name does not match.
    const std::size_t capture = text.find(" - run_front_end::platform::capture_stack(");
    const std::size_t render = text.find(" - run_front_end::render_stack_trace");
    const std::size_t caller = text.find(" - (anonymous namespace)::trace_from_here");
    // These have to be ASSERTs: npos is the largest size_t, so with the caller missing the
    // comparison `render < caller` below would still hold.
    ASSERT_NE(capture, std::string::npos) << text;
    ASSERT_NE(render, std::string::npos) << text;
    ASSERT_NE(caller, std::string::npos) << text;
    // The innermost frame is written first, so an earlier place in the text means a deeper call:
    // the capture, then the rendering, then the helper that asked for it.
    EXPECT_LT(capture, render);
    EXPECT_LT(render, caller);
    // The note belongs to the trimmed form, which leaves details out. Here it would be untrue.
    EXPECT_EQ(text.find("note: "), std::string::npos);
}

}  // namespace
}  // namespace run_front_end
