/*
 * Hands bytes straight to the platform's standard output and returns its status unchanged.
 */
#include "output_sink.h"

#include "platform.h"

namespace run_front_end {

IoStatus StandardOutputSink::write(std::string_view bytes) {
    return platform::write_standard(platform::StandardStream::Output, bytes);
}

}  // namespace run_front_end
