// The main of the `run_front_end::main` library: a suite that links it needs no main of its
// own, and runs every test that its files' markings registered.

#include "run_front_end/suite_entry.h"

int main(int argc, char** argv) {
    run_front_end::run_registered_suite(argc, argv);
}
