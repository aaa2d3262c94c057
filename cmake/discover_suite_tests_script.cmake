# Run by discover_suite_tests after a build: lists the suite's tests and writes the CTest
# include file that registers them. Variables: TEST_EXECUTABLE, TEST_EMULATOR (may be
# empty), TEST_PREFIX, TEST_TIMEOUT, TEST_LABELS, CTEST_FILE.

# The listing goes to files, not pipes: an emulator's helper processes (Wine's server) may
# outlive the listing and would hold pipes open.
set(listing "${CTEST_FILE}.listing")
set(errors "${CTEST_FILE}.errors")
execute_process(
    COMMAND ${TEST_EMULATOR} "${TEST_EXECUTABLE}" --list --format terse
    RESULT_VARIABLE status
    OUTPUT_FILE "${listing}"
    ERROR_FILE "${errors}")
file(READ "${listing}" output)
file(READ "${errors}" error_output)
file(REMOVE "${listing}" "${errors}")
if(NOT status EQUAL 0)
    file(REMOVE "${CTEST_FILE}")
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (status ${status}):\n"
                        "${error_output}${output}")
endif()

# A bracket argument that no name can end early: one "=" more than the longest run in it.
function(bracket text out_var)
    set(equals "=")
    while(text MATCHES "\\]${equals}\\]")
        string(APPEND equals "=")
    endwhile()
    set(${out_var} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

bracket("${TEST_EXECUTABLE}" executable)
set(emulator "")
foreach(part IN LISTS TEST_EMULATOR)
    bracket("${part}" quoted)
    string(APPEND emulator "${quoted} ")
endforeach()
set(labels "")
foreach(label IN LISTS TEST_LABELS)
    string(APPEND labels "${label};")
endforeach()

set(script "# Written by discover_suite_tests from the listing of ${TEST_EXECUTABLE}.\n")
# Lines are taken one at a time by position, never as a CMake list, so that no character
# of a name (a semicolon, a bracket) is read as list syntax.
set(count 0)
while(NOT output STREQUAL "")
    string(FIND "${output}" "\n" end)
    if(end EQUAL -1)
        set(line "${output}")
        set(output "")
    else()
        string(SUBSTRING "${output}" 0 ${end} line)
        math(EXPR rest "${end} + 1")
        string(SUBSTRING "${output}" ${rest} -1 output)
    endif()
    string(REGEX REPLACE "\r$" "" line "${line}")
    # "{name}: test" or "{name}: benchmark"; a name may hold ": " itself.
    if(line MATCHES "^(.*): (test|benchmark)$")
        set(name "${CMAKE_MATCH_1}")
        bracket("${TEST_PREFIX}${name}" test_name)
        bracket("${name}" exact_name)
        string(APPEND script
               "add_test(${test_name} ${emulator}${executable} --exact ${exact_name} "
               "--test-threads 1)\n"
               "set_tests_properties(${test_name} PROPERTIES TIMEOUT ${TEST_TIMEOUT} "
               "SKIP_REGULAR_EXPRESSION [==[\\.\\.\\. ignored]==]")
        if(NOT labels STREQUAL "")
            string(APPEND script " LABELS \"${labels}\"")
        endif()
        string(APPEND script ")\n")
        math(EXPR count "${count} + 1")
    endif()
endwhile()
file(WRITE "${CTEST_FILE}" "${script}")
