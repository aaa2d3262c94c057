# discover_suite_tests(<target> [PREFIX <text>] [TIMEOUT <seconds>] [LABELS <label>...])
#
# Registers one CTest test per test of a suite executable built on the run front end, the way
# IDEs and CI dashboards that read CTest expect. After every build of <target> its listing
# (`<target> --list --format terse`, through CMAKE_CROSSCOMPILING_EMULATOR when
# cross-compiling, so the Windows build lists its tests under Wine) is turned into a CTest
# include file. A listing that fails fails the build step and shows the listing's error.
#
# Each test runs as `<target> --exact <name> --test-threads 1 --color never`, named
# <PREFIX><name>:
# - a test the listing marks ignored (`--list --ignored`) shows as skipped: its own result line
#   ("test <name> ... ignored") is its skip pattern. No other test has a skip pattern, so a
#   test that fails is a failure whatever it prints. Run an ignored test directly with
#   --include-ignored;
# - TIMEOUT <seconds>, when given, is the CTest time limit of each test, and the test is told
#   a limit a little shorter (TESTRUN_TEST_TIMEOUT: a tenth less, at least 3 seconds), so
#   that it reports a hung test as failed, with its output so far, before CTest stops it.
#   Without it no limit is set here, and CTest's own (`ctest --timeout`, CTEST_TEST_TIMEOUT,
#   a project's DART_TESTING_TIMEOUT) applies;
# - any name is taken as it is (bracket arguments carry spaces, quotes and semicolons).
#
# Works from any directory of any project, and enables testing in the calling directory (a
# project whose suites lie in subdirectories calls enable_testing() at its top as well).
# Before the first build, CTest shows one test <target>_NOT_BUILT, which fails.
# Cross-compiling without an emulator: discovery is skipped with one configure-time message.

# A cross build for Windows that names no emulator (a toolchain given on the command line,
# say, before FetchContent brought this project's own) runs its programs under Wine, quietly:
# the cache variable is seen by the calling project's targets made after this point.
if(CMAKE_CROSSCOMPILING AND WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(RUN_FRONT_END_WINE wine)
    if(RUN_FRONT_END_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh
            CACHE STRING "Runs the cross-built programs (quiet Wine)")
        set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh)
    endif()
endif()

# A macro, so that testing is enabled in the caller's directory (enable_testing() sets a
# variable of the scope it runs in).
macro(discover_suite_tests)
    enable_testing()
    _discover_suite_tests(${ARGV})
endmacro()

function(_discover_suite_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;TIMEOUT" "LABELS")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "discover_suite_tests(${target}): unknown arguments "
                            "${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT TARGET ${target})
        message(FATAL_ERROR "discover_suite_tests(${target}): no such target")
    endif()
    # Beside this file wherever it lies: the source tree or an installed package.
    set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/discover_suite_tests_script.cmake")
    if(NOT EXISTS "${script}")
        message(FATAL_ERROR "discover_suite_tests(${target}): the listing script ${script} "
                            "is missing")
    endif()
    if(DEFINED arg_TIMEOUT AND NOT arg_TIMEOUT MATCHES "^[1-9][0-9]*$")
        message(FATAL_ERROR "discover_suite_tests(${target}): TIMEOUT must be a whole number "
                            "of seconds, at least 1 (was \"${arg_TIMEOUT}\")")
    endif()
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
        message(STATUS "discover_suite_tests(${target}): cross-compiling without "
                       "CMAKE_CROSSCOMPILING_EMULATOR, so the tests of ${target} cannot be "
                       "listed and are not registered with CTest")
        return()
    endif()
    set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_discovered_tests.cmake")
    add_custom_command(
        TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
                "-DTEST_EXECUTABLE=$<TARGET_FILE:${target}>"
                "-DTEST_EMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                "-DTEST_PREFIX=${arg_PREFIX}"
                "-DTEST_TIMEOUT=${arg_TIMEOUT}"
                "-DTEST_LABELS=${arg_LABELS}"
                "-DCTEST_FILE=${ctest_file}"
                -P "${script}"
        BYPRODUCTS "${ctest_file}"
        COMMENT "Listing the tests of ${target} for CTest"
        VERBATIM)
    # CTest reads this one; it stands in for the listing until the target is built.
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include_tests.cmake")
    file(WRITE "${include_file}"
         "if(EXISTS [==[${ctest_file}]==])\n"
         "    include([==[${ctest_file}]==])\n"
         "else()\n"
         "    add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
