// What the Catch2 drop-in leaves out does not compile, with one line that says what to do
// instead. Each fault is switched on by its definition; without one the file compiles.

#include <catch2/catch_session.hpp>
#include <catch2/catch_test_macros.hpp>

#if defined(LISTENER)
struct Listener {};
CATCH_REGISTER_LISTENER(Listener);
#endif

int main(int argc, char** argv) {
    Catch::Session session;
#if defined(APPLY_COMMAND_LINE)
    session.applyCommandLine(argc, argv);
#endif
    return session.run(argc, argv);
}
