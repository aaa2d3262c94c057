# Run by discover_suite_tests after a build: lists the suite's tests and writes the CTest
# include file that registers them. Variables: TEST_EXECUTABLE, TEST_EMULATOR (may be
# empty), TEST_PREFIX, TEST_TIMEOUT, TEST_LABELS, CTEST_FILE.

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
# name may hold ": " itself). Lines are taken
# one at a time by position, never as a CMake list, so that no character of a name (a
# semicolon, a bracket) is read as list syntax.
function(listed_names listing out_var)
    set(names "")
    set(separator "")
    while(NOT listing STREQUAL "")
        string(FIND "${listing}" "\n" end)
        if(end EQUAL -1)
            set(line "${listing}")
            set(listing "")
        else()
            string(SUBSTRING "${listing}" 0 ${end} line)
            math(EXPR rest "${end} + 1")
            string(SUBSTRING "${listing}" ${rest} -1 listing)
        endif()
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
    string(FIND "${names}" "\n" end)
    if(end EQUAL -1)
        set(name "${names}")
        set(names "")
    else()
        string(SUBSTRING "${names}" 0 ${end} name)
        math(EXPR rest "${end} + 1")
        string(SUBSTRING "${names}" ${rest} -1 names)
    endif()
    bracket("${TEST_PREFIX}${name}" test_name)
    bracket("${name}" exact_name)
    string(APPEND script
           "add_test(${test_name} ${emulator}${executable} --exact ${exact_name} "
           "--test-threads 1 --color never)\n"
           "set_tests_properties(${test_name} PROPERTIES TIMEOUT ${TEST_TIMEOUT}")
    string(FIND "${ignored_names}" "\n${name}\n" ignored_at)
    if(NOT ignored_at EQUAL -1)
        # Only an ignored test can be skipped, and only by its own result line.
        literal_regex("test ${name} ... ignored" skip_pattern)
        bracket("${skip_pattern}" skip_pattern)
        string(APPEND script " SKIP_REGULAR_EXPRESSION ${skip_pattern}")
    endif()
    if(NOT labels STREQUAL "")
        string(APPEND script " LABELS \"${labels}\"")
    endif()
    string(APPEND script ")\n")
endwhile()
file(WRITE "${CTEST_FILE}" "${script}")
