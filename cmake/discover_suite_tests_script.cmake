# Run by discover_suite_tests after a build: lists the suite's tests and writes the CTest
# include file that registers them. Variables: TEST_EXECUTABLE, TEST_EMULATOR (may be
# empty), TEST_PREFIX, TEST_TIMEOUT (may be empty), TEST_LABELS, CTEST_FILE.

# Takes the first line off the text in the variable `text_var` into `line_var`. By position,
# never as a CMake list, so that no character of a name (a semicolon, a bracket) is read as
# list syntax.
macro(take_first_line text_var line_var)
    string(FIND "${${text_var}}" "\n" _line_end)
    if(_line_end EQUAL -1)
        set(${line_var} "${${text_var}}")
        set(${text_var} "")
    else()
        string(SUBSTRING "${${text_var}}" 0 ${_line_end} ${line_var})
        math(EXPR _rest_start "${_line_end} + 1")
        string(SUBSTRING "${${text_var}}" ${_rest_start} -1 ${text_var})
    endif()
endmacro()

# The listings go to files, not pipes: an emulator's helper processes (Wine's server) may
# outlive the listing and would hold pipes open.
function(list_tests out_var)
    set(listing "${CTEST_FILE}.listing")
    set(errors "${CTEST_FILE}.errors")
    execute_process(
        COMMAND ${TEST_EMULATOR} "${TEST_EXECUTABLE}" --list --format terse ${ARGN}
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
    set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

# The names of the "{name}: test" and "{name}: benchmark" lines of a listing, one a line (a
# name may hold ": " itself).
function(listed_names listing out_var)
    set(names "")
    set(separator "")
    while(NOT listing STREQUAL "")
        take_first_line(listing line)
        string(REGEX REPLACE "\r$" "" line "${line}")
        if(line MATCHES "^(.*): (test|benchmark)$")
            string(APPEND names "${separator}${CMAKE_MATCH_1}")
            set(separator "\n")
        endif()
    endwhile()
    set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

list_tests(listing)
list_tests(ignored_listing --ignored)
listed_names("${listing}" names)
listed_names("${ignored_listing}" ignored_names)
# Newline-framed, so that a whole name is found and never a part of another.
set(ignored_names "\n${ignored_names}\n")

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
# The time limit: CTest's, and the test's own a little before it, so that the test reports
# the hang first. CTest counts from the process's start, the test from its own, so the margin
# covers an emulator's start too (Wine's takes a second or two).
set(time_limit "")
if(NOT TEST_TIMEOUT STREQUAL "")
    math(EXPR margin "${TEST_TIMEOUT} / 10")
    if(margin LESS 3)
        set(margin 3)
    endif()
    math(EXPR own_limit "${TEST_TIMEOUT} - ${margin}")
    if(own_limit LESS 1)
        set(own_limit 1)
    endif()
    set(time_limit " TIMEOUT ${TEST_TIMEOUT} ENVIRONMENT TESTRUN_TEST_TIMEOUT=${own_limit}")
endif()
foreach(label IN LISTS TEST_LABELS)
    string(APPEND labels "${label};")
endforeach()

# A regular expression that matches exactly the given text, as an element of a property's
# list (a semicolon is escaped for the list, which takes the escape off again).
function(literal_regex text out_var)
    string(REGEX REPLACE "([][^$.|()*+?\\\\-])" "\\\\\\1" escaped "${text}")
    string(REPLACE ";" "\\;" escaped "${escaped}")
    set(${out_var} "${escaped}" PARENT_SCOPE)
endfunction()

set(script "# Written by discover_suite_tests from the listing of ${TEST_EXECUTABLE}.\n")
while(NOT names STREQUAL "")
    take_first_line(names name)
    bracket("${TEST_PREFIX}${name}" test_name)
    bracket("${name}" exact_name)
    string(APPEND script
           "add_test(${test_name} ${emulator}${executable} --exact ${exact_name} "
           "--test-threads 1 --color never)\n")
    set(properties "${time_limit}")
    string(FIND "${ignored_names}" "\n${name}\n" ignored_at)
    if(NOT ignored_at EQUAL -1)
        # Only an ignored test can be skipped, and only by its own result line.
        literal_regex("test ${name} ... ignored" skip_pattern)
        bracket("${skip_pattern}" skip_pattern)
        string(APPEND properties " SKIP_REGULAR_EXPRESSION ${skip_pattern}")
    endif()
    if(NOT labels STREQUAL "")
        string(APPEND properties " LABELS \"${labels}\"")
    endif()
    if(NOT properties STREQUAL "")
        string(APPEND script "set_tests_properties(${test_name} PROPERTIES${properties})\n")
    endif()
endwhile()
file(WRITE "${CTEST_FILE}" "${script}")
