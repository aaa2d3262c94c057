#pragma once

// The test runtime: what a test's thread carries (its test, its capture buffer), and the
// failure reports, stack traces and thread hand-over that stop and describe a failing test.

#include <optional>
#include <string>

#include "run_front_end/failure_stop.h"

namespace run_front_end {

// A failure's message with what the calling thread adds to it: on a row test's threads the
// values of its row ("   row: "), then its context in scope (INFO, CAPTURE), each line after
// "  info: ".
std::string failure_with_context(std::string message);

// Writes the report of `stop` on the calling thread: into its capture buffer when it has
// one, else to standard error.
void report_failure(const FailureStop& stop);

// The same, in the handler of an exception: its stack trace, if one is shown, is that of the
// exception's throw when that was recorded (platform::handled_exception_throw_site).
void report_failure_at_throw_site(const FailureStop& stop);

// Writes the report of an exception other than a failure stop that left the function of a
// thread working for a test (its worker, or a thread the test started), with the text it
// carries, if any. Called in the handler of the exception. The exception does not say where it
// was thrown: the test's place stands for the location; the trace, when one is shown, is that
// of its throw when that was recorded.
void report_escaped_exception(const std::optional<std::string>& text);

// Writes the report of a stop that cannot be caught and ends the process by the fast-fail
// abort. With capture on, the thread's captured output is written to standard output first,
// unless the run's report is one document on standard output (see below).
[[noreturn]] void abort_on_uncatchable_failure(const FailureStop& stop);

// Set by a run whose report is one document on standard output (JSON lines, JUnit): before an
// abort it closes the document with the calling thread's test failed for `stop`, its captured
// output inside, and says whether it did. Null (the default) when there is no such run.
using DocumentCloser = bool (*)(const FailureStop& stop);
void set_document_closer_before_abort(DocumentCloser closer);

// Set by the run's fault handling: called in the termination handler when a failed check's
// stop reached a place that no exception may leave (a destructor, a noexcept function). It
// ends the run with the test of the calling thread failed and every report closed; it returns
// only when there is no such test or run, and the stop then ends the process as any stop that
// cannot be caught does.
// `check` is where the failed check is.
using EndForStopThatCannotUnwind = void (*)(const SourceLocation& check);
void set_end_for_stop_that_cannot_unwind(EndForStopThatCannotUnwind end);

// Makes the process's termination handler report an exception that leaves a function that
// must not be left (or one nobody catches) as a stop that cannot be caught.
void install_uncatchable_failure_handler();

// Records the calling thread as the main thread. Called once at start-up.
void record_main_thread();

}  // namespace run_front_end
