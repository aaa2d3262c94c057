// Destruction of thread_local objects with MinGW-w64, whose thread_local storage is emulated.
//
// The emulation keeps each thread's thread_local objects in blocks of its own and frees them
// from a cleanup key of the POSIX thread library. The C++ runtime runs the destructors of a
// thread's thread_local objects from another such key (__cxa_thread_atexit keeps its list
// there). The thread library runs the cleanups of a thread's keys in the order the keys were
// made, and each of the two is made the first time it is needed: the emulation's when a
// thread_local is first read, the C++ runtime's when the first thread_local object with a
// destructor is made. In a program that reads a thread_local before (the run front end's
// thread state is one), the blocks are freed first and the destructors run on freed storage:
// a std::string member prints garbage, and whatever the destructor reads through another
// thread_local (the thread's capture buffer) is gone too.
//
// So the C++ runtime's key is made here, before the program's static constructors run and so
// before any thread_local is read, and its cleanup comes first on every thread: on those of
// the thread library (std::thread, std::jthread, std::async), whose cleanups the library runs
// when their start routine returns, and on the run's workers, started with CreateThread, whose
// cleanups it runs when the thread ends.

#include <cxxabi.h>

#include "platform.h"

namespace run_front_end::platform {
namespace {

void nothing(void*) {}

// Priority 101 runs before every constructor of the default priority. Registering a cleanup for the
// main thread makes the runtime create its key; the cleanup itself does nothing.
__attribute__((constructor(101))) void make_the_runtime_thread_exit_key_first() {
    __cxxabiv1::__cxa_thread_atexit(&nothing, nullptr, nullptr);
}

}  // namespace

void prepare_thread_local_destruction() {
    // The work is done by the constructor above, which is in the program since this routine
    // is.
}

}  // namespace run_front_end::platform
