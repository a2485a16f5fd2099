# Run with cmake -P after a test program is linked: lists its cases and writes the
# CTest file that runs them in groups, each group one process (GoogleTest's shards),
# rather than one process per case.
#   EXE      the test program
#   NAME     its CTest name; groups are NAME/1of3, NAME/2of3, ...
#   OUT      the CTest file to write
#   PER      cases per group
#   LABEL    the tests' label
#   DISPLAY  1 when each process needs an X server of its own
#   WEIGHT   relative cost of one case, so that long programs start first
#   TALLY    a harness's tally folder: its groups write there, after the test that
#            empties it (fixture NAME_tally) and before the one that sums it
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _rc TIMEOUT 60)
if(NOT _rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "listing the cases of ${EXE} failed (${_rc}):\n${_errors}")
endif()

# Cases are the indented lines; a disabled case never runs, so it is not counted.
string(REPLACE "\n" ";" _lines "${_listing}")
set(_cases 0)
set(_suite "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)")
    set(_suite "${CMAKE_MATCH_1}")
  elseif(_line MATCHES "^  ([^ ]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT _suite MATCHES "^DISABLED_")
      math(EXPR _cases "${_cases} + 1")
    endif()
  endif()
endforeach()

set(_groups 1)
if(_cases GREATER PER)
  math(EXPR _groups "(${_cases} + ${PER} - 1) / ${PER}")
endif()
# Every case has its watchdog (tests/support/TestMain.cpp); this is the backstop.
math(EXPR _per_group "(${_cases} + ${_groups} - 1) / ${_groups}")
math(EXPR _timeout "300 + 180 * ${_per_group}")
math(EXPR _cost "${_per_group} * ${WEIGHT}")

set(_text "")
if(_cases EQUAL 0)
  file(WRITE "${OUT}" "")
  return()
endif()
foreach(_i RANGE 1 ${_groups})
  math(EXPR _index "${_i} - 1")
  set(_name "${NAME}")
  set(_env "SK_OWN_DISPLAY=${DISPLAY}")
  if(_groups GREATER 1)
    set(_name "${NAME}/${_i}of${_groups}")
    string(APPEND _env ";GTEST_TOTAL_SHARDS=${_groups};GTEST_SHARD_INDEX=${_index}")
  endif()
  set(_fixture "")
  if(TALLY)
    string(APPEND _env ";SK_HARNESS_TALLY=${TALLY}")
    set(_fixture " FIXTURES_REQUIRED ${NAME}_tally")
  endif()
  string(APPEND _text
    "add_test([=[${_name}]=] [==[${EXE}]==])\n"
    "set_tests_properties([=[${_name}]=] PROPERTIES LABELS ${LABEL} TIMEOUT ${_timeout} COST ${_cost}${_fixture}"
    " ENVIRONMENT [==[${_env}]==])\n")
endforeach()
file(WRITE "${OUT}" "${_text}")
