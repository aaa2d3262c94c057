#include "process_faults.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "console_streams.h"
#include "failure_reports.h"
#include "pending_report.h"
#include "platform.h"
#include "stack_trace.h"

namespace run_front_end {
namespace {

constexpr int kFailureStatus = 101;
// How long the best-effort work after a crash may take before the process ends anyway.
constexpr unsigned kCrashClosingSeconds = 10;

// The run that faults close; null while no run is in progress. Process-wide, since the
// faults are.
std::atomic<FaultCloser*> g_closer{nullptr};

// One line built in fixed memory, for the first words after a crash, when nothing that
// allocates or locks can be trusted. Whatever does not fit is left out.
class FixedLine {
  public:
    FixedLine& operator<<(std::string_view text) {
        const std::size_t room = sizeof bytes_ - size_;
        const std::size_t count = text.size() < room ? text.size() : room;
        for (std::size_t i = 0; i < count; ++i)
            bytes_[size_ + i] = text[i];
        size_ += count;
        return *this;
    }
    std::string_view text() const { return {bytes_, size_}; }

  private:
    char bytes_[512] = {};
    std::size_t size_ = 0;
};

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty())
            text += ", ";
        text += name;
    }
    return text;
}

// What a crash is, as its error line says it after "error: ".
template <typename Text>
void describe_crash(Text& text, const TestRecord* test, const platform::FatalFault& fault) {
    if (test != nullptr)
        text << "test " << test->descriptor().name << " ";
    text << "crashed: " << fault.name << " (" << fault.description << ")";
    if (test == nullptr)
        text << ", on a thread of no test";
}

// The first words about a crash: one line naming the test of the crashing thread.
void* crash_first_words(const platform::FatalFault& fault) {
    TestRecord* test = this_thread::test();
    // First the line that names the test, with nothing but a raw write.
    FixedLine line;
    line << "error: ";
    describe_crash(line, test, fault);
    line << "\n";
    (void)platform::write_standard(platform::StandardStream::Error, line.text());
    return test;
}

// The same text, made where allocating is allowed again.
class TextBuilder {
  public:
    TextBuilder& operator<<(std::string_view piece) {
        text_ += piece;
        return *this;
    }
    std::string text_;
};

// Then, as far as it still works and within a bounded time: the failure report with the stack
// trace (on the crashing thread only), the test's result and the closing report.
void close_after_crash(const platform::FatalFault& fault, void* faulting_thread,
                       bool on_faulting_thread) {
    platform::end_process_for_fault_later(kCrashClosingSeconds);
    auto* test = static_cast<TestRecord*>(faulting_thread);
    const std::string reason =
        std::string("crashed: ") + fault.name + " (" + fault.description + ")";
    const bool reported = test != nullptr && on_faulting_thread;
    if (reported) {
        // Where it crashed, when the debug data knows; else where the test is declared.
        const SourceLocation place = innermost_test_position().value_or(test->location());
        report_failure(FailureStop{failure_with_context(reason), place, true});
    }
    if (FaultCloser* closer = g_closer.load()) {
        TextBuilder what;
        describe_crash(what, test, fault);
        closer->close_after_fault(FaultEnd{test, reason, reported, "assert", what.text_});
    }
    platform::flush_c_streams();
}

void on_process_exit(std::string_view call) {
    FaultCloser* closer = g_closer.load();
    if (closer == nullptr)
        return;              // no run in progress: an end like any other
    write_pending_report();  // a failure report the test's thread had not written out yet
    TestRecord* test = this_thread::test();
    std::string what;
    if (test != nullptr) {
        what = "test " + std::string(test->descriptor().name) + " ended the process with ";
        what += call;
    } else {
        what = call;
        what += " ended the process while tests ran: " + joined(closer->running_test_names());
    }
    (void)console::write(platform::StandardStream::Error, "error: " + what + "\n");
    closer->close_after_fault(
        FaultEnd{test, "the process was ended with " + std::string(call) + " while the test ran",
                 false, "assert", what});
    platform::exit_now(kFailureStatus);
}

// The first words about an interrupt: one line naming the tests running, from the board,
// with nothing but a raw write. Nothing to close when no run is in progress.
bool interrupt_first_words(const platform::Interrupt& interrupt) {
    FaultCloser* closer = g_closer.load();
    FixedLine line;
    line << "error: the run was interrupted by " << interrupt.name << " (" << interrupt.description
         << ")";
    if (closer != nullptr) {
        bool first = true;
        closer->running_board().for_each_name([&](std::string_view name) {
            line << (first ? " while tests ran: " : ", ") << name;
            first = false;
        });
    }
    line << "\n";
    (void)platform::write_standard(platform::StandardStream::Error, line.text());
    return closer != nullptr;
}

// Then, on a thread of the platform seam's: every running test reported as failed, with its
// output so far, and the report closed.
void close_after_interrupt(const platform::Interrupt& interrupt) {
    if (FaultCloser* closer = g_closer.load()) {
        const std::string what = std::string("the run was interrupted by ") + interrupt.name +
                                 " (" + interrupt.description + ")";
        closer->close_after_fault(
            FaultEnd{nullptr, what + " while the test ran", false, "interrupted", what});
    }
    platform::flush_c_streams();
}

bool close_document_before_abort(const FailureStop& stop) {
    FaultCloser* closer = g_closer.load();
    if (closer == nullptr || !closer->report_is_a_document())
        return false;
    // The stop's report is written to standard error, not into the document's output.
    TestRecord* test = this_thread::test();
    closer->close_after_fault(
        FaultEnd{test, stop.message, false, "assert",
                 test != nullptr ? "test " + std::string(test->descriptor().name) + " aborted"
                                 : std::string("the process aborted")});
    return true;
}

// A failed check on a test's thread whose stop reached a destructor or a noexcept function,
// which no exception may leave: the thread cannot go on, so neither can the run. It ends here
// with the test failed and the report closed; the check's own report is in the test's output.
void end_run_for_stop_that_cannot_unwind(const SourceLocation& check) {
    FaultCloser* closer = g_closer.load();
    TestRecord* test = this_thread::test();
    if (closer == nullptr || test == nullptr)
        return;
    write_pending_report();
    platform::flush_c_streams();
    const std::string what = "test " + std::string(test->descriptor().name) +
                             " failed a check in a destructor or a noexcept function, which its "
                             "stop cannot leave";
    (void)console::write(platform::StandardStream::Error,
                         "error: " + what + ": the run ends here\n");
    closer->close_after_fault(
        FaultEnd{test,
                 "the failed check at " + check.to_text() +
                     " stopped the test in a destructor or a noexcept function, which its stop "
                     "cannot leave",
                 false, "assert", what});
    platform::exit_now(kFailureStatus);
}

constexpr platform::FatalFaultHandlers kCrashHandlers{&crash_first_words, &close_after_crash};
constexpr platform::InterruptHandlers kInterruptHandlers{&interrupt_first_words,
                                                         &close_after_interrupt};

}  // namespace

void install_process_fault_handling() {
    platform::install_fatal_fault_handlers(&kCrashHandlers);
    platform::set_process_exit_handler(&on_process_exit);
    platform::install_interrupt_handlers(&kInterruptHandlers);
    set_document_closer_before_abort(&close_document_before_abort);
    set_end_for_stop_that_cannot_unwind(&end_run_for_stop_that_cannot_unwind);
}

void end_run_at_time_limit(TestRecord* test, const std::string& what, const std::string& reason) {
    (void)console::write(platform::StandardStream::Error, "error: " + what + "\n");
    if (FaultCloser* closer = g_closer.load())
        closer->close_after_fault(FaultEnd{test, reason, false, "timeout", what});
    platform::exit_now(kFailureStatus);
}

RunningBoard::RunningBoard(std::size_t slots)
    : slots_(std::make_unique<std::atomic<const TestDescriptor*>[]>(slots)), count_(slots) {}

void RunningBoard::add(const TestDescriptor* test) {
    for (std::size_t i = 0; i < count_; ++i) {
        const TestDescriptor* empty = nullptr;
        if (slots_[i].compare_exchange_strong(empty, test, std::memory_order_release))
            return;
    }
}

void RunningBoard::remove(const TestDescriptor* test) {
    for (std::size_t i = 0; i < count_; ++i) {
        const TestDescriptor* held = test;
        if (slots_[i].compare_exchange_strong(held, nullptr, std::memory_order_release))
            return;
    }
}

FaultCloserInForce::FaultCloserInForce(FaultCloser& closer) {
    g_closer.store(&closer);
}

FaultCloserInForce::~FaultCloserInForce() {
    g_closer.store(nullptr);
}

}  // namespace run_front_end
