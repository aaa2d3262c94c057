#include "failure_reports.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <span>

#include "console_streams.h"
#include "environment_names.h"
#include "exception_names.h"
#include "output_capture.h"
#include "pending_report.h"
#include "platform.h"
#include "run_front_end/context.h"
#include "run_front_end/test_output.h"
#include "section_passes.h"
#include "stack_trace.h"
#include "thread_context.h"
#include "thrown_stop.h"
#include "unwound_context.h"

namespace run_front_end {
namespace {

// Process-wide state of failure reports.
std::mutex g_report_lock;                        // one report (and its trace) at a time
std::atomic<bool> g_first_report_note{true};     // cleared by the report that writes the note
std::atomic<std::uint64_t> g_main_thread_id{0};  // recorded at start-up
std::atomic<DocumentCloser> g_document_closer{nullptr};  // set by the run in progress
std::atomic<EndForStopThatCannotUnwind> g_end_for_stop_that_cannot_unwind{nullptr};

std::string thread_number() {
    const std::uint64_t id = platform::current_thread_id();
    if (id != 0)
        return std::to_string(id);
    static std::atomic<std::uint64_t> next_number{1};
    thread_local const std::uint64_t number = next_number.fetch_add(1);
    return std::to_string(number);
}

std::string thread_name() {
    if (const std::optional<std::string_view> name = this_thread::name())
        return std::string(*name);
    if (platform::current_thread_id() == g_main_thread_id.load())
        return "main";
    return "<unnamed>";
}

// Writes to the thread's capture buffer when it has one; on a test's thread without one, to the
// report in waiting; else (a thread a test started that outlived the test's result, whose
// buffer nobody reads, or a thread of no test) unbuffered to standard error.
class ReportDestination {
  public:
    ReportDestination() : capture_(this_thread::set_capture(nullptr)) {}
    ~ReportDestination() { this_thread::set_capture(std::move(capture_)); }
    ReportDestination(const ReportDestination&) = delete;
    ReportDestination& operator=(const ReportDestination&) = delete;

    // A report in waiting is written out by whoever catches its stop (the test's worker, the
    // start of a thread the test started), or by the abort when nothing can catch it.
    void write(std::string_view bytes) {
        if (capture_ && !outlived_test()) {
            capture_->append(bytes);
        } else if (this_thread::test() != nullptr && !outlived_test()) {
            keep_pending_report(bytes);
        } else {
            (void)console::write(platform::StandardStream::Error, bytes);
        }
    }

  private:
    static bool outlived_test() {
        const TestRecord* test = this_thread::test();
        return this_thread::started_by_test() && test != nullptr && test->handed_over();
    }

    std::shared_ptr<CaptureBuffer> capture_;
};

// A failure on a thread that a test started fails the test; one after the test's result was
// handed over cannot: it is said on standard error, and the run ends with the failure status.
void note_failure_of_started_thread(const FailureStop& stop) {
    TestRecord* test = this_thread::test();
    if (!this_thread::started_by_test() || test == nullptr)
        return;
    if (!test->note_helper_failure(stop.message)) {
        (void)console::write(platform::StandardStream::Error,
                             "error: test " + std::string(test->descriptor().name) +
                                 ": a thread it started failed after the test had finished\n");
    }
}

void write_report_holding_lock(const FailureStop& stop);

// The routines of this unit that stand between a failed check and its stack trace.
std::span<const std::uintptr_t> reporting_routines() {
    using WithLocation = void (*)(std::string, const SourceLocation&);
    using WithSourcePlace = void (*)(std::string, SourcePlace);
    static const std::uintptr_t routines[] = {
        reinterpret_cast<std::uintptr_t>(&report_failure),
        reinterpret_cast<std::uintptr_t>(static_cast<WithLocation>(&raise_failure)),
        reinterpret_cast<std::uintptr_t>(static_cast<WithSourcePlace>(&raise_failure)),
        reinterpret_cast<std::uintptr_t>(static_cast<WithLocation>(&report_failure_and_go_on)),
        reinterpret_cast<std::uintptr_t>(static_cast<WithSourcePlace>(&report_failure_and_go_on)),
        reinterpret_cast<std::uintptr_t>(&abort_on_uncatchable_failure),
        reinterpret_cast<std::uintptr_t>(&write_report_holding_lock),
    };
    return routines;
}

// Writes the report of `stop` on the calling thread, which holds the report lock.
void write_report_holding_lock(const FailureStop& stop) {
    this_thread::writing_report() = true;
    // A stop that cannot be caught comes from the runtime's own checks and carries no trace;
    // one raised while another stop unwinds this thread's stack gets the complete trace.
    std::optional<StackTraceMode> mode;
    if (stop.catchable)
        mode = another_stop_travels() ? StackTraceMode::Complete : stack_trace_mode();
    ReportDestination destination;
    destination.write("\nthread '" + thread_name() + "' (" + thread_number() + ") panicked at " +
                      stop.location.to_text() + ":\n" + stop.message + "\n");
    if (!mode) {
        // No trace and no note.
    } else if (*mode == StackTraceMode::Off) {
        if (g_first_report_note.exchange(false)) {
            destination.write(std::string("note: run with `") + env_names::kBacktrace +
                              "=1` environment variable to display a backtrace\n");
        }
    } else {
        destination.write(render_stack_trace(*mode, reporting_routines()));
    }
    this_thread::writing_report() = false;
}

// A failure's message with the lines of the context it was raised in: the row's values, the
// path of sections, then the INFO and CAPTURE texts.
std::string with_context_lines(std::string message, const std::string& section_path,
                               const std::vector<std::string>& context) {
    if (const TestRecord* test = this_thread::test()) {
        const std::string row = test->row_text();
        if (!row.empty()) {
            message += "\n   row: ";
            message += row;
        }
    }
    if (!section_path.empty()) {
        message += "\n  section: ";
        message += section_path;
    }
    for (const std::string& text : context) {
        std::string_view rest = text;
        for (;;) {
            const std::size_t end = rest.find('\n');
            message += "\n  info: ";
            message += rest.substr(0, end);
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }
    return message;
}

}  // namespace

void report_failure(const FailureStop& stop) {
    if (this_thread::writing_report()) {
        // A stop while this thread writes a report: no second report, end the process.
        std::string text = "panicked at " + stop.location.to_text() + ":\n" + stop.message +
                           "\nthread panicked while processing panic. aborting.\n";
        (void)console::write(platform::StandardStream::Error, text);
        platform::fast_fail_abort();
    }
    {
        std::lock_guard<std::mutex> guard(g_report_lock);
        write_report_holding_lock(stop);
    }
    note_failure_of_started_thread(stop);
}

void report_escaped_exception(const std::optional<std::string>& text) {
    FailureStop stop;
    // The context is the one in scope where the exception was thrown, which its unwinding
    // ended.
    const SectionPasses* passes = this_thread::section_passes();
    stop.message =
        with_context_lines(text ? *text : std::string(kNonTextMessage),
                           passes ? passes->unwound_path() : std::string(), take_unwound_context());
    stop.location =
        this_thread::test_location().value_or(SourceLocation::from(SourcePlace::current()));
    report_failure_at_throw_site(stop);
}

void abort_on_uncatchable_failure(const FailureStop& stop) {
    // Output printed through the C streams so far comes first.
    platform::flush_c_streams();
    // This thread holds the report lock and both console streams until the process ends:
    // nothing of another thread comes after its output, report or abort line, nor between.
    if (!this_thread::writing_report())
        g_report_lock.lock();
    // A document on standard output is closed first, the test's output inside it, so that it
    // stays whole; the report and the abort line still go to standard error.
    const DocumentCloser document_closer = g_document_closer.load();
    const bool closed_in_document = document_closer != nullptr && document_closer(stop);
    console::hold();
    if (closed_in_document) {
        this_thread::set_capture(nullptr);
    } else {
        flush_captured_output_to_stdout();
    }
    write_pending_report();  // the first failure's, in waiting on a thread without capture
    write_report_holding_lock(stop);
    write_pending_report();
    (void)console::write(platform::StandardStream::Error,
                         "thread caused non-unwinding panic. aborting.\n");
    platform::fast_fail_abort();
}

namespace {

[[noreturn]] void on_terminate() {
    // Placed where the test is declared when no stop tells a better place.
    FailureStop terminal_stop{
        "panic in a function that cannot unwind",
        this_thread::test_location().value_or(SourceLocation::from(SourcePlace::current())), false};
    if (const auto& travelling = this_thread::travelling_stop_location()) {
        terminal_stop.location = *travelling;
    }
    // Where a failed check's stop was raised that came to a place no exception may leave. The
    // runtime does not always hand the exception over here (g++ calls std::terminate straight
    // from a noexcept function), but a stop of this thread's that still unwinds is that one.
    std::optional<SourceLocation> check_stopped;
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const FailureStop& travelling) {
            // The stop's own report is written; this one tells where it was stopped.
            terminal_stop.location = travelling.location;
            if (travelling.catchable)
                check_stopped = travelling.location;
        } catch (const std::exception& error) {
            terminal_stop.message = "uncaught exception: " + exception_what_text(error);
        } catch (...) {
            terminal_stop.message = "uncaught exception of a type that is not a text";
        }
    } else if (another_stop_travels()) {
        check_stopped = terminal_stop.location;
    }
    // The check's report is written and its test failed: the run ends with that test named and
    // its report closed, where a run is on.
    if (const auto end = g_end_for_stop_that_cannot_unwind.load(); end != nullptr && check_stopped)
        end(*check_stopped);
    abort_on_uncatchable_failure(terminal_stop);
}

}  // namespace

void set_document_closer_before_abort(DocumentCloser closer) {
    g_document_closer.store(closer);
}

void set_end_for_stop_that_cannot_unwind(EndForStopThatCannotUnwind end) {
    g_end_for_stop_that_cannot_unwind.store(end);
}

void record_main_thread() {
    g_main_thread_id.store(platform::current_thread_id());
}

void install_uncatchable_failure_handler() {
    std::set_terminate(&on_terminate);
}

std::string failure_with_context(std::string message) {
    const SectionPasses* passes = this_thread::section_passes();
    return with_context_lines(std::move(message), passes ? passes->path() : std::string(),
                              context_texts());
}

namespace {

// Notes a failed check on the test's record when the calling thread is the test's worker; a
// thread the test started notes its failures as it reports them (report_failure).
void note_check_failure_of_worker(const std::string& message) {
    TestRecord* test = this_thread::test();
    if (test != nullptr && !this_thread::started_by_test())
        test->note_check_failure(message);
}

}  // namespace

void raise_failure(std::string message, const SourceLocation& location) {
    FailureStop stop{failure_with_context(std::move(message)), location, true};
    report_failure(stop);
    note_check_failure_of_worker(stop.message);
    this_thread::travelling_stop_location() = location;
    throw ThrownStop(std::move(stop));
}

void raise_failure(std::string message, SourcePlace where) {
    raise_failure(std::move(message), SourceLocation::from(where));
}

void report_failure_and_go_on(std::string message, const SourceLocation& location) {
    TestRecord* test = this_thread::test();
    if (test == nullptr)
        raise_failure(std::move(message), location);
    const FailureStop stop{failure_with_context(std::move(message)), location, true};
    // A thread the test started notes its failures on the test as it reports them.
    report_failure(stop);
    write_pending_report();
    note_check_failure_of_worker(stop.message);
}

void report_failure_and_go_on(std::string message, SourcePlace where) {
    report_failure_and_go_on(std::move(message), SourceLocation::from(where));
}

void report_failure_at_throw_site(const FailureStop& stop) {
    const std::vector<std::uintptr_t> thrown_at = platform::handled_exception_throw_site();
    const ThrowSiteTraces traces(thrown_at);
    report_failure(stop);
}

}  // namespace run_front_end
