# discover_suite_tests(<target> [PREFIX <text>] [TIMEOUT <seconds>] [LABELS <label>...])
#
# Registers one CTest test per test of a suite executable built on the run front end, the way
# IDEs and CI dashboards that read CTest expect. After every build of <target> its listing
# (`<target> --list --format terse`, through CMAKE_CROSSCOMPILING_EMULATOR when
# cross-compiling, so the Windows build lists its tests under Wine) is turned into a CTest
# include file. A listing that fails fails the build step and shows the listing's error.
#
# Each test runs as `<target> --exact <name> --test-threads 1`, named <PREFIX><name>:
# - an ignored test shows as skipped: its result word "ignored" is CTest's skip pattern
#   (run it with `ctest ... -R <name>` after adding --include-ignored by hand, or directly);
# - TIMEOUT (default 300 seconds) is the CTest time limit of each test: the way a hung test
#   is stopped in CI, since the run itself only warns after 60 seconds;
# - any name is taken as it is (bracket arguments carry spaces, quotes and semicolons).
#
# Cross-compiling without an emulator: discovery is skipped with one configure-time message.

set(_discover_suite_tests_script "${CMAKE_CURRENT_LIST_DIR}/discover_suite_tests_script.cmake")

function(discover_suite_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;TIMEOUT" "LABELS")
    if(NOT DEFINED arg_TIMEOUT)
        set(arg_TIMEOUT 300)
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
                -P "${_discover_suite_tests_script}"
        BYPRODUCTS "${ctest_file}"
        COMMENT "Listing the tests of ${target} for CTest"
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${ctest_file}")
endfunction()
