# The GoogleTest drop-in's tests (included by tests/CMakeLists.txt): a suite in GoogleTest's
# style built on the drop-in (for the golden cases googletest_style_*) and, where GoogleTest's
# sources are built, on GoogleTest itself; a CTest compares the two runs' outcomes.

set(googletest_style_sources
    fixtures/googletest_style/checks_test.cpp fixtures/googletest_style/fixtures_test.cpp
    fixtures/googletest_style/params_test.cpp fixtures/googletest_style/params_instances.cpp
    fixtures/googletest_style/typed_test.cpp)
add_executable(fixture_googletest_style ${googletest_style_sources})
target_link_libraries(fixture_googletest_style PRIVATE run_front_end::googletest_main drt_warnings)
# With a main of its own that calls InitGoogleTest and RUN_ALL_TESTS.
add_executable(fixture_googletest_own_main fixtures/googletest_style/own_main.cpp)
target_link_libraries(fixture_googletest_own_main PRIVATE run_front_end::googletest drt_warnings)

if(DRT_HAVE_GOOGLETEST)
    # The unit tests of the flags' translation, which knows nothing of the drop-in's headers
    # (the unit tests are built on GoogleTest itself).
    target_sources(run_front_end_tests
                   PRIVATE ${PROJECT_SOURCE_DIR}/run_front_end/drop_ins/googletest/googletest_flags.cpp)
    target_include_directories(run_front_end_tests
                               PRIVATE ${PROJECT_SOURCE_DIR}/run_front_end/drop_ins/googletest)
    add_executable(googletest_style_on_peer ${googletest_style_sources})
    target_link_libraries(googletest_style_on_peer PRIVATE gtest gtest_main)
    if(Python3_Interpreter_FOUND)
        add_test(NAME googletest_outcomes_match_peer
                 COMMAND ${Python3_EXECUTABLE}
                         ${PROJECT_SOURCE_DIR}/tools/compare_googletest_outcomes.py
                         --ours $<TARGET_FILE:fixture_googletest_style>
                         --peer $<TARGET_FILE:googletest_style_on_peer>
                         --emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    endif()
endif()

# Left-out parts of GoogleTest do not compile, each with one line saying what to do.
compile_failure_tests(PREFIX googletest_ TARGET_PREFIX googletest_left_out_
                      SOURCE compile_checks/googletest_left_out.cpp LINK run_front_end::googletest
                      FAULTS
        "DEATH_TEST:static assertion failed: EXPECT_DEATH \\(death tests\\) is not covered"
        "GMOCK_HEADER:gmock/gmock.h: gmock is not covered by the run front end's GoogleTest drop-in"
        "EVENT_LISTENER:static assertion failed: UnitTest::listeners: event listeners are not covered")
