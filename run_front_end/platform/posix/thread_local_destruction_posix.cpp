// Destruction of thread_local objects on Linux: the C library runs a thread's thread_local
// destructors first when the thread ends, then the cleanups of its keys (set_thread_exit_cleanup
// is one), and frees the thread's thread_local storage last. Nothing to arrange.

#include "platform.h"

namespace run_front_end::platform {

void prepare_thread_local_destruction() {}

}  // namespace run_front_end::platform
