// The first-trace benchmark's program: a call chain through many generated units (see
// generate.py), at whose bottom it either does nothing ("quiet", the memory floor) or takes a
// complete stack trace the way a failure report does ("trace").
//
//   large_debug_probe quiet|trace DEPTH
//
// "trace" prints, one to a line: "first_trace_us N" (the wall time of the first trace,
// which reads the program's debug data), "positions N" (its frames with a source position)
// and "address 0x..." for each frame of the program's own code (a byte inside its call, as
// linked: the program is linked at a fixed address), for addr2line to resolve the same.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform.h"
#include "stack_trace.h"

using Sink = int (*)(int);
int chain_0(int depth, Sink sink);

namespace {

int quiet_sink(int value) {
    return value;
}

int trace_sink(int value) {
    const auto start = std::chrono::steady_clock::now();
    const std::string trace =
        run_front_end::render_stack_trace(run_front_end::StackTraceMode::Complete);
    const auto wall = std::chrono::steady_clock::now() - start;
    std::size_t positions = 0;
    for (std::size_t at = trace.find("\n             at "); at != std::string::npos;
         at = trace.find("\n             at ", at + 1)) {
        ++positions;
    }
    std::printf(
        "first_trace_us %lld\npositions %zu\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(wall).count()),
        positions);
    for (const run_front_end::platform::StackFrame& frame :
         run_front_end::platform::capture_stack(64)) {
        if (frame.in_program && !frame.inlined)
            std::printf("address 0x%llx\n", static_cast<unsigned long long>(frame.address - 1));
    }
    std::fflush(stdout);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "quiet") != 0 && std::strcmp(argv[1], "trace") != 0)) {
        std::fprintf(stderr, "usage: %s quiet|trace DEPTH\n", argv[0]);
        return 2;
    }
    const bool trace = std::strcmp(argv[1], "trace") == 0;
    return chain_0(std::atoi(argv[2]), trace ? trace_sink : quiet_sink) == -1 ? 1 : 0;
}
