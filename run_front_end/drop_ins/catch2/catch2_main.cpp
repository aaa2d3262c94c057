// The main of run_front_end::catch2_main, for suites that bring none.

#include "catch2/catch_session.hpp"

int main(int argc, char** argv) {
    return Catch::Session().run(argc, argv);
}
