# sk_library(<target> [DEPS ...]): one static library made of every source file in
# the calling folder. New files join the target without touching a CMake file.
#
# With SK_SHARED_CORE the folders' sources instead join one shared library per group
# (SK_CORE_GROUP, "skarda_core" unless a folder says otherwise), and <target> is an
# interface name for it. The sanitizer test build links some 200 test programs; each
# one carrying its own static copy of the whole tree fills a disk.
function(sk_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(SK_SHARED_CORE)
    set(_group skarda_core)
    if(SK_CORE_GROUP)
      set(_group ${SK_CORE_GROUP})
    endif()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${_group})
    # What the folder may use and what it holds, for the layering test.
    set_target_properties(${target} PROPERTIES SK_DEPS "${ARG_DEPS}" SK_SOURCES "${_sources}")
    set_property(GLOBAL APPEND PROPERTY ${_group}_SOURCES ${_sources})
    set_property(GLOBAL APPEND PROPERTY ${_group}_TARGETS ${target})
    set_property(GLOBAL APPEND PROPERTY ${_group}_DEPS ${ARG_DEPS})
    return()
  endif()
  if(NOT _sources)
    # A folder whose first module has not arrived yet still links.
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_stub} "namespace { [[maybe_unused]] int sk_empty_library; }\n")
    set(_sources ${_stub})
  endif()
  add_library(${target} STATIC ${_sources})
  set_target_properties(${target} PROPERTIES SK_DEPS "${ARG_DEPS}")
  # Batched once the folder's file has given its sources their own settings.
  if(SK_UNITY_BATCH GREATER 1)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL sk_unity_target [[${target}]])")
  endif()
  # The fuzz build links its targets statically (scripts/fuzz says why): the standard
  # headers are compiled once per library, not once per file, which was a quarter of
  # the fuzz build.
  if(SK_BUILD_FUZZ)
    target_precompile_headers(${target} PRIVATE ${SK_PCH_STANDARD})
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/Source ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# A library's C++ files compile SK_UNITY_BATCH at a time (0 or 1: each on its own), each
# batch one translation unit of files of one folder: under the sanitizers most of a
# file's compile time is the headers it shares with its neighbours. The batch includes
# its files by paths relative to itself, so another clone's build (CI's) is served by
# the compiler cache. A file with settings of its own (-O2 loops, definitions), a C
# file, one marked SK_UNITY_ALONE or one listed in cmake/unity-alone.txt compiles alone.
set(SK_UNITY_BATCH 0 CACHE STRING "C++ files of a library folder compiled as one translation unit (0: each alone)")
# The files whose own names (in an unnamed namespace) clash with a neighbour's.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/unity-alone.txt SK_UNITY_ALONE_FILES REGEX "^[^#]")

# sk_unity_batches(<out> <name> <files of one folder>...): the batch files made for the
# files, and the files that compile alone.
function(sk_unity_batches out name)
  set(_alone "")
  set(_batch "")
  set(_batches "")
  set(_n 0)
  set(_dir ${CMAKE_BINARY_DIR}/unity/${name})
  foreach(_f ${ARGN})
    get_filename_component(_fdir ${_f} DIRECTORY)
    set(_own "")
    foreach(_p COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES SKIP_PRECOMPILE_HEADERS SK_UNITY_ALONE)
      get_source_file_property(_v ${_f} DIRECTORY ${_fdir} ${_p})
      if(_v)
        set(_own 1)
      endif()
    endforeach()
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_f})
    if(_own OR NOT _f MATCHES "\\.cpp$" OR _rel IN_LIST SK_UNITY_ALONE_FILES)
      list(APPEND _alone ${_f})
      continue()
    endif()
    list(APPEND _batch ${_f})
    list(LENGTH _batch _len)
    if(_len EQUAL SK_UNITY_BATCH)
      _sk_unity_write(_file ${_dir} ${_n} ${_batch})
      list(APPEND _batches ${_file})
      math(EXPR _n "${_n} + 1")
      set(_batch "")
    endif()
  endforeach()
  list(LENGTH _batch _len)
  if(_len EQUAL 1)
    list(APPEND _alone ${_batch})
  elseif(_len GREATER 1)
    _sk_unity_write(_file ${_dir} ${_n} ${_batch})
    list(APPEND _batches ${_file})
  endif()
  set(${out} ${_batches} ${_alone} PARENT_SCOPE)
endfunction()

function(_sk_unity_write out dir n)
  set(_text "// Made by cmake/SkardaTargets.cmake (SK_UNITY_BATCH).\n")
  foreach(_f ${ARGN})
    file(RELATIVE_PATH _rel ${dir} ${_f})
    string(APPEND _text "#include \"${_rel}\"\n")
  endforeach()
  set(_file ${dir}/batch${n}.cpp)
  # Rewritten only when it changes, so a configure does not recompile the batch.
  file(CONFIGURE OUTPUT ${_file} CONTENT "${_text}" @ONLY)
  set(${out} ${_file} PARENT_SCOPE)
endfunction()

# sk_unity_target(<static library>): its sources in batches.
function(sk_unity_target target)
  get_target_property(_sources ${target} SOURCES)
  sk_unity_batches(_batched ${target} ${_sources})
  # The layering test reads the folder's own files.
  set_target_properties(${target} PROPERTIES SOURCES "${_batched}" SK_SOURCES "${_sources}")
endfunction()

# sk_core_library(<group>): with SK_SHARED_CORE, the shared library of one group of
# folders, linked with what its folders depend on outside the group.
function(sk_core_library group)
  if(NOT SK_SHARED_CORE)
    return()
  endif()
  get_property(_sources GLOBAL PROPERTY ${group}_SOURCES)
  get_property(_targets GLOBAL PROPERTY ${group}_TARGETS)
  get_property(_deps GLOBAL PROPERTY ${group}_DEPS)
  if(_deps)
    list(REMOVE_DUPLICATES _deps)
  endif()
  if(_targets)
    list(REMOVE_ITEM _deps ${_targets})
  endif()
  if(SK_UNITY_BATCH GREATER 1)
    set(_sources "")
    foreach(_t ${_targets})
      get_target_property(_folder_sources ${_t} SK_SOURCES)
      if(_folder_sources)
        sk_unity_batches(_batched ${group}/${_t} ${_folder_sources})
        list(APPEND _sources ${_batched})
      endif()
    endforeach()
  endif()
  add_library(${group} SHARED ${_sources})
  target_include_directories(${group} PUBLIC ${CMAKE_SOURCE_DIR}/Source ${CMAKE_SOURCE_DIR})
  target_link_libraries(${group} PUBLIC ${_deps})
  target_link_options(${group} PRIVATE -Wl,--no-undefined)
  if(group STREQUAL "skarda_gtk")
    target_precompile_headers(${group} PRIVATE ${SK_PCH_STANDARD} ${SK_PCH_GTKMM})
  else()
    target_precompile_headers(${group} PRIVATE ${SK_PCH_STANDARD})
  endif()
endfunction()

# The headers that most files of the shared-library test build parse, precompiled once
# per library and once for all test programs: parsing gtkmm's headers was half the
# compile time of a window's file. Only there: each static library would need its own.
set(SK_PCH_STANDARD <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex>
    <set> <string> <thread> <unordered_map> <vector>)
set(SK_PCH_GTKMM <gtkmm/box.h> <gtkmm/button.h> <gtkmm/checkbutton.h> <gtkmm/comboboxtext.h>
    <gtkmm/entry.h> <gtkmm/label.h> <gtkmm/liststore.h> <gtkmm/menu.h> <gtkmm/menuitem.h>
    <gtkmm/scrolledwindow.h> <gtkmm/textview.h> <gtkmm/treeview.h> <gtkmm/window.h>)
set(SK_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# sk_test_pch(<target> <deps> <headers>): the target whose precompiled headers the
# test programs of one kind reuse; it is compiled as they are.
function(sk_test_pch target deps)
  set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  file(WRITE ${_stub} "namespace { [[maybe_unused]] int sk_pch_owner; }\n")
  add_library(${target} OBJECT ${_stub})
  target_link_libraries(${target} PRIVATE ${deps})
  target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()

# sk_test_folder(<Folder> DEPS ...): one GoogleTest program per test file in
# tests/<Folder>, so a test file builds and fails on its own. Its cases run in groups,
# each group one process (cmake/SkTestGroups.cmake): a process per case spent most of
# a quick case's time starting. GUI marks tests that need a display (label "gui").
# SERIAL names test files whose cases drive the keyboard focus: each of their
# processes gets a display of its own. CASES sets how many cases of a long-running
# program share a process, so that its cases spread over the cores. TALLY names the
# harness programs whose groups each write their tally of commands and allow-lists to
# a folder of the run (SK_HARNESS_TALLY): a test before them empties it, and one after
# them sums it (<program>_summary: a line per command and set, a failure for an
# allow-list entry no file needed).
set(SK_TEST_GROUP_CASES 40 CACHE STRING "Cases of a headless test program run in one process")
set(SK_TEST_GROUP_CASES_GUI 8 CACHE STRING "Cases of a GUI test program run in one process")
# With SK_TEST_BATCH above 1, that many test files of a folder compile as one program
# (one translation unit): most of a test file's compile time is the templates and
# inline functions it shares with its neighbours (eight files: 6 s against 15 s), and
# most of the link is the support library each program links again. Each file keeps
# its name: bin/test_<folder>_<File> is a link to its batch's program, which, started
# under that name, runs only that file's cases (tests/support/TestMain.cpp), and the
# file's CTest entries run it so. Files that drive the keyboard focus (SERIAL) batch
# among themselves. A file compiles alone when it is a harness (TALLY), sets up an
# environment or sanitizer options for the whole process, is named by the CMake file
# that lists its folder (its own links or dependencies), is listed in
# cmake/unity-alone.txt, or when its folder sets CASES.
set(SK_TEST_BATCH 0 CACHE STRING "Test files of a folder built as one program (0: one program per file)")

# _sk_test_program(<exe> <gui> <own display> DEPS ... SOURCES ...): one test program.
function(_sk_test_program exe gui display)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${exe} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE sk_testsupport ${ARG_DEPS})
  if(SK_SHARED_CORE)
    if(gui)
      target_precompile_headers(${exe} REUSE_FROM sk_test_pch_gui)
    else()
      target_precompile_headers(${exe} REUSE_FROM sk_test_pch)
    endif()
  endif()
  # Programs that drive keyboard focus each start an X server of their own
  # (tests/support/TestMain.cpp) rather than run alone on the shared one.
  if(display)
    target_link_libraries(${exe} PRIVATE sk_own_display)
  endif()
endfunction()

# _sk_test_entries(<exe target> <name> <program path> ...): the CTest entries of one
# test file, run as <program path>.
function(_sk_test_entries exe name program per label display weight tally_wanted)
  # Listed when linked, in parallel with the build: listing some 400 sanitizer
  # programs one after another when ctest starts took minutes.
  set(_groups ${CMAKE_CURRENT_BINARY_DIR}/${name}_groups.cmake)
  set(_tally "")
  if(tally_wanted)
    set(_tally ${CMAKE_BINARY_DIR}/Testing/HarnessTally/${name})
    add_test(NAME ${name}_tally_start COMMAND ${CMAKE_COMMAND} -E rm -rf ${_tally})
    set_tests_properties(${name}_tally_start PROPERTIES LABELS ${label} FIXTURES_SETUP ${name}_tally)
    add_test(NAME ${name}_summary COMMAND ${program} --gtest_filter=HarnessRun.SummedOverTheShards)
    set_tests_properties(${name}_summary PROPERTIES LABELS ${label} FIXTURES_CLEANUP ${name}_tally TIMEOUT 300
      ENVIRONMENT "SK_HARNESS_TALLY=${_tally};SK_HARNESS_SUMMARY=1")
  endif()
  add_custom_command(TARGET ${exe} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=${program} -D NAME=${name} -D OUT=${_groups}
            -D PER=${per} -D LABEL=${label} -D DISPLAY=${display} -D WEIGHT=${weight} -D TALLY=${_tally}
            -P ${CMAKE_SOURCE_DIR}/cmake/SkTestGroups.cmake
    VERBATIM)
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${_include}
       "if(EXISTS [==[${_groups}]==])\n  include([==[${_groups}]==])\n"
       "else()\n  add_test([=[${name}_NOT_BUILT]=] [=[${name}_NOT_BUILT]=])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

function(sk_test_folder folder)
  cmake_parse_arguments(ARG "GUI" "CASES" "DEPS;SERIAL;TALLY" ${ARGN})
  string(TOLOWER "${folder}" _prefix)
  string(REPLACE "/" "_" _prefix "${_prefix}")
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  # The environment of the tests (paths, display settings) is set by the test
  # programs' own main(), see tests/support/TestMain.cpp.
  set(_label ${_prefix})
  set(_per ${SK_TEST_GROUP_CASES})
  set(_weight 1)
  if(ARG_GUI)
    set(_label gui)
    set(_per ${SK_TEST_GROUP_CASES_GUI})
    set(_weight 10)
  endif()
  if(ARG_CASES)
    set(_per ${ARG_CASES})
    set(_weight 20)
  endif()
  set(_batchable "")
  set(_batchable_display "")
  if(SK_TEST_BATCH GREATER 1 AND NOT ARG_CASES)
    file(READ ${CMAKE_CURRENT_LIST_FILE} _listing)
  endif()
  foreach(_src ${_sources})
    get_filename_component(_name ${_src} NAME_WE)
    set(_exe "test_${_prefix}_${_name}")
    set(_display 0)
    if(_name IN_LIST ARG_SERIAL)
      set(_display 1)
    endif()
    set(_alone 1)
    if(SK_TEST_BATCH GREATER 1 AND NOT ARG_CASES AND NOT _name IN_LIST ARG_TALLY)
      file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_src})
      file(STRINGS ${_src} _environment REGEX "testing::Environment|AddGlobalTestEnvironment|__(l|a|ub)san_default_|SK_TEST_(L|A|UB)SAN_")
      if(NOT _rel IN_LIST SK_UNITY_ALONE_FILES AND NOT _environment AND NOT _listing MATCHES "${_exe}([^A-Za-z0-9_]|$)")
        set(_alone 0)
      endif()
    endif()
    if(NOT _alone AND _display)
      list(APPEND _batchable_display ${_src})
      continue()
    elseif(NOT _alone)
      list(APPEND _batchable ${_src})
      continue()
    endif()
    _sk_test_program(${_exe} "${ARG_GUI}" ${_display} DEPS ${ARG_DEPS} SOURCES ${_src})
    set(_tally 0)
    if(_name IN_LIST ARG_TALLY)
      set(_tally 1)
    endif()
    _sk_test_entries(${_exe} ${_exe} $<TARGET_FILE:${_exe}> ${_per} ${_label} ${_display} ${_weight} ${_tally})
  endforeach()
  # The batches: a last batch of one file is a program of its own. Files that drive
  # the focus batch among themselves: each process of theirs starts its own X server.
  set(_n 0)
  foreach(_display 0 1)
    if(_display)
      set(_batchable ${_batchable_display})
    endif()
  while(_batchable)
    list(LENGTH _batchable _left)
    set(_take ${SK_TEST_BATCH})
    if(_left LESS _take)
      set(_take ${_left})
    endif()
    list(SUBLIST _batchable 0 ${_take} _files)
    if(_take EQUAL _left)
      set(_batchable "")
    else()
      list(SUBLIST _batchable ${_take} -1 _batchable)
    endif()
    set(_batch "test_${_prefix}_batch${_n}")
    if(_take EQUAL 1)
      set(_unit ${_files})
    else()
      _sk_unity_write(_unit ${CMAKE_BINARY_DIR}/unity/tests/${_prefix} ${_n} ${_files})
    endif()
    _sk_test_program(${_batch} "${ARG_GUI}" ${_display} DEPS ${ARG_DEPS} SOURCES ${_unit})
    # GCC takes each file the batch includes for a header and warns of every case whose
    # fixture is in the file's unnamed namespace: hundreds of lines that hid real ones.
    if(_take GREATER 1 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${_batch} PRIVATE -Wno-subobject-linkage)
    endif()
    # The layering test reads the test files, not their batch.
    set_target_properties(${_batch} PROPERTIES SK_SOURCES "${_files}")
    foreach(_src ${_files})
      get_filename_component(_name ${_src} NAME_WE)
      set(_exe "test_${_prefix}_${_name}")
      # (A tree built before with one program per file holds a program by that name.)
      add_custom_command(TARGET ${_batch} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E rm -f $<TARGET_FILE_DIR:${_batch}>/${_exe}
        COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE_NAME:${_batch}> $<TARGET_FILE_DIR:${_batch}>/${_exe}
        VERBATIM)
      _sk_test_entries(${_batch} ${_exe} $<TARGET_FILE_DIR:${_batch}>/${_exe} ${_per} ${_label} ${_display} ${_weight} 0)
    endforeach()
    math(EXPR _n "${_n} + 1")
  endwhile()
  endforeach()
endfunction()

# sk_fuzz_target(<name> <source> DEPS ... [DEFINES ...] [FUZZ_SOURCES ... FUZZ_DEPS ...]
# SEEDS <folder>...): a libFuzzer target when fuzzing is on (clang); always a plain test
# that runs every seed file through the same entry point once. DEFINES are the source's
# compile definitions. With FUZZ_SOURCES (files of the upper libraries, under Source/),
# the fuzz build links FUZZ_DEPS in place of DEPS, and those files from sk_fuzz_upper
# (fuzz/CMakeLists.txt): a library that one to four targets link was compiled whole,
# with every library it links, for the few files they call. A file that starts to call
# one more file of those libraries fails the fuzz build's link, naming the symbol.
function(sk_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "DEPS;DEFINES;SEEDS;FUZZ_SOURCES;FUZZ_DEPS" ${ARGN})
  if(SK_BUILD_FUZZ)
    add_executable(fuzz_${name} ${source})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_compile_definitions(fuzz_${name} PRIVATE ${ARG_DEFINES})
    if(ARG_FUZZ_SOURCES)
      target_link_libraries(fuzz_${name} PRIVATE sk_fuzz_quiet_log sk_fuzz_upper ${ARG_FUZZ_DEPS})
      set_property(GLOBAL APPEND PROPERTY SK_FUZZ_UPPER_SOURCES ${ARG_FUZZ_SOURCES})
      set_property(GLOBAL APPEND PROPERTY SK_FUZZ_UPPER_DEPS ${ARG_FUZZ_DEPS})
    else()
      target_link_libraries(fuzz_${name} PRIVATE sk_fuzz_quiet_log ${ARG_DEPS})
    endif()
    # scripts/fuzz reads the targets and their seeds from here.
    list(JOIN ARG_SEEDS ";" _seeds)
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name}\t${_seeds}\n")
  endif()
  if(SK_BUILD_TESTS)
    add_executable(fuzzseeds_${name} ${source})
    target_compile_definitions(fuzzseeds_${name} PRIVATE ${ARG_DEFINES})
    target_link_libraries(fuzzseeds_${name} PRIVATE sk_fuzz_seed_runner ${ARG_DEPS})
    add_test(NAME fuzzseeds.${name} COMMAND fuzzseeds_${name} ${ARG_SEEDS})
    # As in the fuzzing runs: an input that asks for more than 2 GB at once fails.
    set_tests_properties(fuzzseeds.${name} PROPERTIES LABELS fuzz TIMEOUT 600
      ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::max_allocation_size_mb=2048")
  endif()
endfunction()

# sk_optimized_sources(<files>): hot loops (pixels, digests) optimised also in a debug build, still
# instrumented. The sanitizer test build converts and scales thousands of camera
# photos, and at -O0 these few loops took most of that time. (The shared header
# compiled at -O0 does not serve them.)
function(sk_optimized_sources)
  set(_files ${ARGN})
  list(TRANSFORM _files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  # Alone in every build, so that the batches are the same in each.
  set_source_files_properties(${_files} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}
                              PROPERTIES SK_UNITY_ALONE ON)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  set_source_files_properties(${_files} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}
                              PROPERTIES COMPILE_OPTIONS -O2 SKIP_PRECOMPILE_HEADERS ON)
endfunction()
