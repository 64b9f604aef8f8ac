# Lists a GoogleTest program's suites and writes a CTest file that runs whole suites as one
# test ("Suite.*", or "First..Last" for neighbouring suites run together) instead of one process
# per case. Under Node a process start costs most of a second (the module is compiled anew each
# time), far more than a typical case. Each test writes gtest's JSON report to
# RESULTS_DIR/<program>/<first suite>.json, and MANIFEST lists every test with its number of
# cases and its report, so the case counts and the names of failed cases stay visible
# (scripts/test-cases reads both).
#
# Run after each link, in script mode:
#   cmake -DPROGRAM=... -DEMULATOR=... -DWORKING_DIRECTORY=... -DLABELS=... -DRESULTS_DIR=...
#         -DCTEST_FILE=... -DMANIFEST=... -DTIMEOUT=... -DCASES_PER_TEST=... -P gtest_suites.cmake
# EMULATOR and LABELS are lists joined by commas (a semicolon would split the command line).
string(REPLACE "," ";" EMULATOR "${EMULATOR}")
string(REPLACE "," ";" LABELS "${LABELS}")
get_filename_component(program_name ${PROGRAM} NAME_WE)
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --gtest_list_tests
                WORKING_DIRECTORY ${WORKING_DIRECTORY}
                TIMEOUT ${TIMEOUT}
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${PROGRAM} failed (${status}):\n${listing}${errors}")
endif()

# The listing holds "Suite." lines, each followed by its cases indented by two spaces; typed
# and value-parameterised ones carry a "  # ..." comment. Disabled cases are listed but not run.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
    set(count_${suite} 0)
  elseif(suite AND line MATCHES "^  ([^ ]+)$")
    if(NOT suite MATCHES "^DISABLED_|/DISABLED_" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endif()
endforeach()
# Every program is linked from test sources: an empty listing means they were left out of it,
# and its tests would pass by running nothing.
if(suites STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} holds no test cases: its test sources were left out of it")
endif()

set(results ${RESULTS_DIR}/${program_name})
set(ctest_text "")
set(manifest_text "")
set(emulator_words "")
foreach(word IN LISTS EMULATOR)
  string(APPEND emulator_words "[=[${word}]=] ")
endforeach()
# add_group(): registers the suites gathered in `group` as one test.
macro(add_group)
  list(GET group 0 first)
  list(GET group -1 last)
  if(first STREQUAL last)
    set(test_name "${first}.*")
  else()
    set(test_name "${first}..${last}")
  endif()
  string(REPLACE "/" "_" file_name "${first}")
  set(report ${results}/${file_name}.json)
  list(TRANSFORM group APPEND ".*" OUTPUT_VARIABLE filters)
  string(REPLACE ";" ":" filter "${filters}")
  string(APPEND ctest_text
    "add_test([=[${test_name}]=] ${emulator_words}[=[${PROGRAM}]=] [=[--gtest_filter=${filter}]=] "
    "[=[--gtest_output=json:${report}]=])\n"
    "set_tests_properties([=[${test_name}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKING_DIRECTORY}]=] "
    "LABELS [=[${LABELS}]=])\n")
  string(APPEND manifest_text "${test_name}\t${group_cases}\t${report}\n")
  set(group "")
  set(group_cases 0)
endmacro()

# Neighbouring suites are gathered until a test holds CASES_PER_TEST cases: a process start
# costs about as much as fifty typical cases, and a few dozen tests still keep ctest -j busy.
set(group "")
set(group_cases 0)
foreach(suite IN LISTS suites)
  if(count_${suite} EQUAL 0)
    continue()
  endif()
  list(APPEND group ${suite})
  math(EXPR group_cases "${group_cases} + ${count_${suite}}")
  if(group_cases GREATER_EQUAL CASES_PER_TEST)
    add_group()
  endif()
endforeach()
if(group)
  add_group()
endif()
file(MAKE_DIRECTORY ${results})
file(WRITE ${CTEST_FILE} "${ctest_text}")
file(WRITE ${MANIFEST} "${manifest_text}")
