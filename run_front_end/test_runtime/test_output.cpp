/*
 * Sends printed text to the calling thread's capture buffer or, when it has none, straight to the
 * console. print, eprint and, once install_output_capture has run, std::cout, std::cerr and
 * std::clog share this decision, which is taken anew at each write. Output and error text go into
 * the same capture, which keeps their order but not which stream a piece came from.
 */
#include "run_front_end/test_output.h"
#include "output_capture.h"

#include <iostream>
#include <streambuf>

#include "console_streams.h"
#include "platform.h"
#include "thread_context.h"

namespace run_front_end {
namespace {

void write_or_capture(platform::StandardStream stream, std::string_view text) {
    if (const auto capture = this_thread::capture()) {
        capture->append(text);
    } else {
        (void)console::write(stream, text);
    }
}

// An unbuffered stream buffer: every write goes to the thread's capture buffer or straight
// to the handle, so output keeps its order and no bytes are translated.
class CapturingStreamBuffer final : public std::streambuf {
  public:
    explicit CapturingStreamBuffer(platform::StandardStream stream) : stream_(stream) {}

  protected:
    int_type overflow(int_type character) override {
        // An eof argument brings no character to write; not_eof(0) reports success, since
        // returning eof would signal failure.
        if (traits_type::eq_int_type(character, traits_type::eof()))
            return traits_type::not_eof(0);
        const char byte = traits_type::to_char_type(character);
        write_or_capture(stream_, std::string_view(&byte, 1));
        return character;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        write_or_capture(stream_, std::string_view(text, static_cast<std::size_t>(count)));
        return count;
    }

  private:
    platform::StandardStream stream_;
};

}  // namespace

void print(std::string_view text) {
    write_or_capture(platform::StandardStream::Output, text);
}
void eprint(std::string_view text) {
    write_or_capture(platform::StandardStream::Error, text);
}

void install_output_capture() {
    // Static because the standard streams keep pointing to these buffers after the function
    // returns.
    static CapturingStreamBuffer output(platform::StandardStream::Output);
    static CapturingStreamBuffer error(platform::StandardStream::Error);
    // Text still held by the old buffers has to go out first, or it could appear after later
    // output.
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::cout.rdbuf(&output);
    std::cerr.rdbuf(&error);
    std::clog.rdbuf(&error);
}

void flush_captured_output_to_stdout() {
    // The capture is taken off the thread before its blocks are written, so later output goes
    // straight to the console.
    if (const auto capture = this_thread::set_capture(nullptr)) {
        capture->for_each_block([](std::string_view block) {
            (void)console::write(platform::StandardStream::Output, block);
        });
    }
}

}  // namespace run_front_end
