#include "console_streams.h"

#include <mutex>

namespace run_front_end::console {
namespace {

// Held for each write, and for good by a thread that ends the process. Recursive, so that
// the holder can go on writing.
std::recursive_mutex g_console_lock;

}  // namespace

IoStatus write(platform::StandardStream stream, std::string_view bytes) {
    std::lock_guard<std::recursive_mutex> guard(g_console_lock);
    return platform::write_standard(stream, bytes);
}

void hold() {
    g_console_lock.lock();  // never released: the process ends while it is held
    // The C streams too: a printf of another thread lands neither inside nor after what
    // the holder writes.
    platform::hold_c_streams();
}

}  // namespace run_front_end::console
