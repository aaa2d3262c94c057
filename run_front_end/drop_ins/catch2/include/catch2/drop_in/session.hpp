#pragma once

// A main of the suite's own: `return Catch::Session().run(argc, argv);` runs every test case
// on the run front end's command line. A failed run ends the process there with the run
// front end's status; run returns 0 otherwise. Configuring a session, listeners, reporters
// and benchmarks are left out: each is a compile error that says what to do instead.

#include "catch2/drop_in/prelude.hpp"

namespace Catch {

class Session {
  public:
    int run(int argc, char** argv);
    int run(int argc, const char* const* argv);
    template <typename... Arguments>
    int run(Arguments&&...) {
        static_assert(Detail::kLeftOut<Arguments...>,
                      "Catch::Session::run takes (argc, argv) only: the command line is the "
                      "run front end's");
        return 0;
    }
    template <typename... Arguments>
    int applyCommandLine(Arguments&&...) {
        static_assert(Detail::kLeftOut<Arguments...>,
                      "Catch::Session::applyCommandLine is left out: pass argc and argv to "
                      "Session().run, which reads the run front end's command line");
        return 0;
    }
    template <typename Left = void>
    Session& configData() {
        static_assert(Detail::kLeftOut<Left>,
                      "Catch::Session::configData is left out: give settings on the run front "
                      "end's command line (--help lists them)");
        return *this;
    }
    template <typename Left = void>
    Session& cli() {
        static_assert(Detail::kLeftOut<Left>,
                      "Catch::Session::cli is left out: the command line is the run front end's, "
                      "with no options added");
        return *this;
    }
};

}  // namespace Catch

#define CATCH_REGISTER_LISTENER(...)                                                          \
    static_assert(::Catch::Detail::kLeftOut<__VA_ARGS__>,                                     \
                  "CATCH_REGISTER_LISTENER is left out: read the run's events from its JSON " \
                  "lines (--format json) instead")
#define CATCH_REGISTER_REPORTER(name, ...)                                                \
    static_assert(::Catch::Detail::kLeftOut<__VA_ARGS__>,                                 \
                  "CATCH_REGISTER_REPORTER is left out: use the run front end's reports " \
                  "(--format pretty, terse, json or junit)")
#define BENCHMARK(...)                                                                   \
    static_assert(::Catch::Detail::kLeftOut<void>,                                       \
                  "BENCHMARK is left out: write the benchmark as a run front end BENCH " \
                  "(run_front_end/bencher.h)");                                          \
    [&]()
#define BENCHMARK_ADVANCED(...)                                                             \
    static_assert(::Catch::Detail::kLeftOut<void>,                                          \
                  "BENCHMARK_ADVANCED is left out: write the benchmark as a run front end " \
                  "BENCH (run_front_end/bencher.h)");                                       \
    [&]
