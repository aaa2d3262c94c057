/*
 * Passes report text on to the console stream layer as standard output, unbuffered here.
 */
#include "output_sink.h"

#include "console_streams.h"
#include "platform.h"

namespace run_front_end {

IoStatus StandardOutputSink::write(std::string_view bytes) {
    return console::write(platform::StandardStream::Output, bytes);
}

}  // namespace run_front_end
