# Helpers that keep each folder's CMakeLists.txt a few lines long.
#
# Every folder below kelm/, common/, app/, tools/, bench/ and ui/ that has a CMakeLists.txt is
# one target; its name is its path with "/" turned into "_" (kelm/encoding -> kelm_encoding).
# Includes are written from the project root ("kelm/encoding/blob_header.hpp").

# Optimisation and debug information, chosen by what a whole test run costs (compile, link and
# run time, disk). Full debug information nearly doubled the compile time of a unit and made the
# build folders gigabytes large; -O3 compiled no faster code here than -O2 and warned falsely.
# Test programs are compiled at -O0, about a quarter faster than at -O1: they spend their time
# in the libraries, which keep -O2.
# The application's own layers (actors, commands, sessions, shell, menus, OSC routes) and its
# program, the readers of old show-file versions and the command-line tools are compiled at -O1:
# they wait on I/O and people, not on the processor, and their heavy units (Asio and Beast
# coroutines) compile about a third faster at -O1 than at -O2. The engine, the show model and the
# PDF work keep -O2.
# The sanitizer flavours keep line tables, which their reports need.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  string(REPLACE "-O3" "-O2" CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELEASE}")
  string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
  set(WF_TEST_COMPILE_OPTIONS -O0)
  # The WebAssembly build as well: no module the pages load holds these folders' code, and only
  # its test programs link the old readers (322 CPU-seconds at -O2 there, about an eighth less
  # at -O1).
  if(NOT WF_SANITIZE)
    set(WF_GLUE_COMPILE_OPTIONS -O1)
  endif()
endif()
# The Node forms of the WebAssembly modules, which only tests load (the pages and the benchmarks
# take the web forms and kelm_bench_wasm), are linked without Binaryen's whole-module optimiser:
# their code is the same -O2 objects, and the engine's module linked in 5 CPU-seconds instead of
# 75, the show model's in 2 instead of 28.
set(WF_TEST_MODULE_LINK_OPTIONS -O1)
# Folders (paths from the project root) whose libraries and programs take WF_GLUE_COMPILE_OPTIONS.
# The step that picks a show file's generation (common/showfile_read) keeps -O2: it spends its 30
# CPU-seconds reading and expanding templates, and took 29 at -O1.
set(WF_GLUE_FOLDERS "^(app/|tools/|common/legacy/)")
set(WF_GLUE_EXCLUDED "^app/pdf/")
if(WF_SANITIZE)
  add_compile_options(-fsanitize=${WF_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${WF_SANITIZE})
  if(WF_SANITIZE MATCHES "undefined" AND WF_SANITIZE MATCHES "address")
    # UBSan's checks on every memory access (null, alignment, object size) doubled the compile
    # time of this flavour's units at -O0; beside AddressSanitizer they add little: it reports
    # out-of-bounds and freed accesses itself, and a null access faults, which the fuzzer reports
    # as a crash with its stack. The arithmetic, conversion, bounds and type checks stay.
    add_compile_options(-fno-sanitize=alignment,null,object-size)
  endif()
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    # Unoptimised: -O0 compiles the libraries about 40% faster than -O1, and the flavours' runs
    # are short (the threaded suites take seconds, each fuzz target a bounded time; a longer
    # fuzz run is its own command).
    add_compile_options(-O0 -g1)
  endif()
endif()

# LLVM's linker: the test programs and the application link several times faster with it than
# with GNU ld, and every flavour links dozens of programs. WebAssembly has its own linker.
option(WF_LLD "Link with lld where the compiler accepts it" ON)
if(WF_LLD AND NOT EMSCRIPTEN)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld WF_LINKER_ACCEPTS_LLD)
  if(WF_LINKER_ACCEPTS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Fuzz targets see coverage inside the libraries they drive, not only in their own source.
if(WF_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Tests that need a display run on a virtual X server of their own (scripts/xvfb-test): the
# server picks its free display number, so such tests start together safely.
set(WF_XVFB_TEST ${PROJECT_SOURCE_DIR}/scripts/xvfb-test)

add_custom_target(wf_fuzzers)
add_custom_target(wf_tsan_tests)

# Adds every folder below DIR that holds a CMakeLists.txt (test, fuzz and node_modules folders
# excepted). Folders never add their children themselves.
function(wf_add_subfolders dir)
  if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${dir})
    return()
  endif()
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/${dir}/*CMakeLists.txt)
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(folder ${list_file} DIRECTORY)
    get_filename_component(leaf ${list_file} NAME)
    if(NOT leaf STREQUAL "CMakeLists.txt" OR folder MATCHES "(^|/)(tests|fuzz|node_modules)(/|$)")
      continue()
    endif()
    add_subdirectory(${PROJECT_SOURCE_DIR}/${folder} ${PROJECT_BINARY_DIR}/${folder})
  endforeach()
endfunction()

# The target name and the CTest label of the current folder.
function(wf_folder_identity out_name out_label)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "${rel}")
  string(REGEX REPLACE "/.*" "" label "${rel}")
  set(${out_name} ${name} PARENT_SCOPE)
  set(${out_label} ${label} PARENT_SCOPE)
endfunction()

# Unity builds: the C++ sources of a library or a folder's tests are compiled in batches, each
# one unit that includes its sources, so the heavy headers (Boost, fmt, GoogleTest) are read
# once per batch instead of once per file; most of a cold build was spent there. The batch files
# include their sources by paths relative to themselves, so they are the same in every clone and
# ccache reuses their objects across clones (CMake's own unity files hold absolute paths).
# No two sources of one target define the same file-local name (scripts/unity-clashes checks
# it), so any batch of them compiles: the batches are cut only by count. Sixteen, not eight: two
# neighbouring batches of eight compiled as one took a third less CPU (test sources at -O0 and
# libraries at -O1 alike): neighbours share most of their headers and template instances.
# A test program's batches (wf_batch_lone_test_sources) hold more: its sources, at -O0, spend
# most of their time reading the same headers (the engine's document and handlers, GoogleTest)
# and expanding the same templates: four kelm test batches of sixteen took 62 CPU-seconds, as
# two of 32 43 s, as one of 64 32 s (about 1 GB of memory). scripts/build batches the libraries
# of the fuzz flavour (all -O0) by 64 as well.
option(WF_UNITY "Compile sources in batches (unity build)" ON)
set(WF_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")
set(WF_UNITY_TEST_BATCH 64 CACHE STRING "Test sources per unity batch of a test program")
# Sources with compile flags of their own (set_source_files_properties) are compiled alone:
set(WF_UNITY_ALONE
  app/pdf/optimization/qpdf_object_model.cpp
)

# wf_unity_sources(OUT NAME SOURCES...): the sources to compile for target NAME.
function(wf_unity_sources out name)
  set(members "")
  set(single "")
  foreach(source IN LISTS ARGN)
    get_filename_component(source ${source} ABSOLUTE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
    if(NOT WF_UNITY OR NOT source MATCHES "\\.cpp$" OR rel IN_LIST WF_UNITY_ALONE)
      list(APPEND single ${source})
      continue()
    endif()
    set_property(GLOBAL APPEND PROPERTY WF_UNITY_BATCHED "${CMAKE_CURRENT_SOURCE_DIR}|${source}")
    set_property(GLOBAL APPEND PROPERTY WF_UNITY_MEMBERS "${name}|${source}")
    list(APPEND members ${source})
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  set(units "")
  set(batched "")
  list(LENGTH members count)
  if(count LESS 2)
    list(APPEND single ${members})
  else()
    list(SORT members)
    set(batched ${members})
    set(texts "")
    foreach(source IN LISTS members)
      file(RELATIVE_PATH rel ${dir} ${source})
      list(APPEND texts "#include \"${rel}\"\n")
    endforeach()
    # NAME_0_N.cpp: the names the batches had when sources were put in groups, which the shared
    # compiler cache knows.
    wf_write_batches(units ${dir} ${name}_0 ${WF_UNITY_BATCH} ${texts})
  endif()
  set(${out} ${units} ${single} PARENT_SCOPE)
  set(${out}_ALONE ${single} PARENT_SCOPE)
  set(${out}_UNITS ${units} PARENT_SCOPE)
  set(${out}_BATCHED ${batched} PARENT_SCOPE)
endfunction()

# wf_write_batches(OUT DIR PREFIX SIZE TEXTS...): writes the texts (one per source) in batches
# of SIZE, DIR/PREFIX_0.cpp, DIR/PREFIX_1.cpp, ..., and returns the batch files.
function(wf_write_batches out dir prefix size)
  set(units "")
  set(content "")
  set(in_batch 0)
  set(index 0)
  list(LENGTH ARGN count)
  foreach(text IN LISTS ARGN)
    string(APPEND content "${text}")
    math(EXPR in_batch "${in_batch} + 1")
    math(EXPR written "${index} * ${size} + ${in_batch}")
    if(in_batch EQUAL size OR written EQUAL count)
      file(CONFIGURE OUTPUT ${dir}/${prefix}_${index}.cpp CONTENT "${content}" @ONLY)
      list(APPEND units ${dir}/${prefix}_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(content "")
      set(in_batch 0)
    endif()
  endforeach()
  # GCC warns when a type of an included file uses an anonymous namespace, which is meant for
  # headers; a source included into its batch is still defined once.
  if(units AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${units} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# Flags given to one source would be lost inside its batch: such a source must be listed above.
function(wf_check_unity_sources)
  get_property(batched GLOBAL PROPERTY WF_UNITY_BATCHED)
  foreach(entry IN LISTS batched)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 dir)
    list(GET entry 1 source)
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${source} DIRECTORY ${dir} ${property})
      if(value)
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
        message(FATAL_ERROR "${rel} has its own ${property}: add it to WF_UNITY_ALONE in "
                            "cmake/WrenfoldTargets.cmake")
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL wf_check_unity_sources)

# wf_glue_options(TARGET): the glue folders' optimisation (WF_GLUE_FOLDERS) for a target of the
# current folder.
function(wf_glue_options target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  # With its slash, as the patterns end: RELATIVE_PATH drops it.
  if("${folder}/" MATCHES "${WF_GLUE_FOLDERS}" AND NOT "${folder}/" MATCHES "${WF_GLUE_EXCLUDED}")
    target_compile_options(${target} PRIVATE ${WF_GLUE_COMPILE_OPTIONS})
  endif()
endfunction()

# wf_program(NAME SOURCES...): a program of the application's or the tools' folders, its sources
# batched and optimised as the folder's libraries are. wftool's twelve sources each read the same
# show and PDF headers: compiled one by one at -O2 they took 59 CPU-seconds, as one batch 12.
function(wf_program name)
  wf_unity_sources(sources ${name} ${ARGN})
  add_executable(${name} ${sources})
  wf_glue_options(${name})
endfunction()

# wf_library([NAME n] [SOURCES s...] [DEPS d...] [PRIVATE_DEPS d...])
# Without SOURCES the folder's own *.cpp and *.c files are the library; with none it is a
# header-only (INTERFACE) target.
function(wf_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  wf_folder_identity(name label)
  if(ARG_NAME)
    set(name ${ARG_NAME})
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  set_property(GLOBAL APPEND PROPERTY WF_LIBRARIES_${label} ${name})
  if(ARG_SOURCES)
    wf_unity_sources(ARG_SOURCES ${name} ${ARG_SOURCES})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC base ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_compile_options(${name} PRIVATE ${WF_WARNINGS})
    wf_glue_options(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE base ${ARG_DEPS})
  endif()
endfunction()

# wf_tests([NAME n] [SOURCES s...] [DEPS d...] [LABELS l...] [WASM] [TSAN] [ASAN])
# The GoogleTest cases of a folder from tests/*.cpp (GoogleMock and RapidCheck linked in), each
# a CTest test labelled with the top folder's name and LABELS.
# WASM: also built and run under Node in the WebAssembly build.
# TSAN: also part of the ThreadSanitizer run (label tsan).
# ASAN: also built beside the fuzz targets and run with them under AddressSanitizer and UBSan
# (label asan): cases whose faults (a freed node read back, a value past its end) show only
# there, and whose program is small enough for that flavour's -O0 build.
# The folder's sources become an object library named n (default <folder>_tests); every
# folder of one top folder with the same labels is linked into one program at the end of
# configuration (wf_link_test_programs), so a layer costs one link and one test listing.
# Test programs run in the build folder: WF_SOURCE_DIR, WF_TEST_DATA_DIR and WF_BINARY_DIR are
# paths relative to it, so the compiled objects are the same in every clone (and ccache's).
function(wf_tests)
  cmake_parse_arguments(ARG "WASM;TSAN;ASAN" "NAME" "SOURCES;DEPS;LABELS" ${ARGN})
  if(EMSCRIPTEN AND NOT ARG_WASM)
    return()
  endif()
  wf_folder_identity(name label)
  set(name ${name}_tests)
  if(ARG_NAME)
    set(name ${ARG_NAME})
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  set(labels ${label} ${ARG_LABELS})
  if(ARG_TSAN)
    list(APPEND labels tsan)
  endif()
  if(ARG_ASAN)
    list(APPEND labels asan)
  endif()
  wf_unity_sources(ARG_SOURCES ${name} ${ARG_SOURCES})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ext_gtest)
  if(TARGET ext_rapidcheck)
    target_link_libraries(${name} PUBLIC ext_rapidcheck)
  endif()
  target_compile_options(${name} PRIVATE ${WF_TEST_COMPILE_OPTIONS})
  file(RELATIVE_PATH source_dir ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  file(RELATIVE_PATH data_dir ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests/data)
  if(source_dir STREQUAL "")
    set(source_dir .)
  endif()
  target_compile_definitions(${name} PRIVATE WF_SOURCE_DIR="${source_dir}"
      WF_TEST_DATA_DIR="${data_dir}" WF_BINARY_DIR=".")

  # The program of this top folder and label set: wf_kelm_tests, wf_kelm_tsan_tests, ...
  # The WebAssembly build links the same programs: a link there runs the optimiser over the
  # whole module, so one program per folder cost most of that build.
  string(REPLACE ";" "_" program "${labels}")
  set(program wf_${program}_tests)
  get_property(programs GLOBAL PROPERTY WF_TEST_PROGRAMS)
  if(NOT program IN_LIST programs)
    set_property(GLOBAL APPEND PROPERTY WF_TEST_PROGRAMS ${program})
    set_property(GLOBAL PROPERTY WF_TEST_PROGRAM_LABELS_${program} "${labels}")
  endif()
  set_property(GLOBAL APPEND PROPERTY WF_TEST_PROGRAM_PARTS_${program} ${name})
  set_property(TARGET ${name} PROPERTY WF_ALONE_SOURCES ${ARG_SOURCES_ALONE})
  set_property(TARGET ${name} PROPERTY WF_BATCHED_SOURCES ${ARG_SOURCES_BATCHED})
  set_property(TARGET ${name} PROPERTY WF_BATCH_UNITS ${ARG_SOURCES_UNITS})
endfunction()

# A folder's test sources are compiled in batches of their program (PROGRAM_lone), each with its
# folder's WF_TEST_DATA_DIR, not in batches of the folder: most folders hold two to four test
# sources, and a batch of one folder read GoogleTest and the libraries' headers, and expanded
# the same test templates (matchers, RapidCheck generators, the engine's handlers), again for a
# few cases each. Two such batches compiled as one took 30% less CPU; a one-file folder alone
# took about four CPU-seconds (eight under Emscripten). A folder whose test target has
# definitions or options of its own keeps its sources.
function(wf_batch_lone_test_sources program)
  get_property(parts GLOBAL PROPERTY WF_TEST_PROGRAM_PARTS_${program})
  set(dir ${PROJECT_BINARY_DIR}/tests/unity)
  set(texts "")
  set(deps "")
  set(common_definitions "")
  # A folder's tests have options of their own beyond those every target takes from the top
  # folder (the sanitizer flavours' add_compile_options) and the tests' own.
  get_directory_property(shared_options DIRECTORY ${PROJECT_SOURCE_DIR} COMPILE_OPTIONS)
  set(test_options ${shared_options} ${WF_TEST_COMPILE_OPTIONS})
  foreach(part IN LISTS parts)
    get_target_property(alone ${part} WF_ALONE_SOURCES)
    get_target_property(batched ${part} WF_BATCHED_SOURCES)
    get_target_property(batch_units ${part} WF_BATCH_UNITS)
    foreach(property alone batched batch_units)
      if(NOT ${property})
        set(${property} "")
      endif()
    endforeach()
    list(APPEND alone ${batched})
    get_target_property(definitions ${part} COMPILE_DEFINITIONS)
    get_target_property(options ${part} COMPILE_OPTIONS)
    get_target_property(part_dir ${part} SOURCE_DIR)
    if(NOT options)
      set(options "")
    endif()
    set(own_definitions ${definitions})
    list(FILTER own_definitions EXCLUDE REGEX "^WF_(SOURCE|BINARY)_DIR=")
    list(LENGTH own_definitions definition_count)
    if(NOT alone OR NOT definition_count EQUAL 1 OR NOT "${options}" STREQUAL "${test_options}")
      continue()
    endif()
    string(REGEX REPLACE "^WF_TEST_DATA_DIR=" "" data_dir "${own_definitions}")
    list(FILTER definitions INCLUDE REGEX "^WF_(SOURCE|BINARY)_DIR=")
    set(common_definitions ${definitions})
    set(moved "")
    foreach(source IN LISTS alone)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
      if(NOT source MATCHES "\\.cpp$" OR rel IN_LIST WF_UNITY_ALONE)
        continue()
      endif()
      set(own_flags "")
      foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value ${source} DIRECTORY ${part_dir} ${property})
        if(value)
          set(own_flags ${value})
        endif()
      endforeach()
      if(own_flags)
        continue()
      endif()
      file(RELATIVE_PATH include ${dir} ${source})
      list(APPEND texts
           "#define WF_TEST_DATA_DIR ${data_dir}\n#include \"${include}\"\n#undef WF_TEST_DATA_DIR\n")
      list(APPEND moved ${source})
    endforeach()
    if(moved)
      get_target_property(sources ${part} SOURCES)
      list(REMOVE_ITEM sources ${moved})
      if(batch_units)
        list(REMOVE_ITEM sources ${batch_units})
      endif()
      if(NOT sources)
        # An object library needs a source: a header, which compiles to nothing (an empty unit
        # per folder cost each flavour a compiler start, under Emscripten a third of a CPU-second).
        set(sources ${dir}/empty.hpp)
        file(CONFIGURE OUTPUT ${dir}/empty.hpp CONTENT "// A test folder whose sources are batched with its program's.\n")
        set_property(TARGET ${part} PROPERTY LINKER_LANGUAGE CXX)
      endif()
      set_property(TARGET ${part} PROPERTY SOURCES ${sources})
      # The folder's target passes on what its sources need (its deps, found in its folder).
      list(APPEND deps ${part})
    endif()
  endforeach()
  if(NOT texts)
    return()
  endif()
  wf_write_batches(units ${dir} ${program}_lone_0 ${WF_UNITY_TEST_BATCH} ${texts})
  add_library(${program}_lone OBJECT ${units})
  target_link_libraries(${program}_lone PUBLIC ${deps})
  target_compile_options(${program}_lone PRIVATE ${WF_TEST_COMPILE_OPTIONS})
  target_compile_definitions(${program}_lone PRIVATE ${common_definitions})
  set_property(GLOBAL APPEND PROPERTY WF_TEST_PROGRAM_PARTS_${program} ${program}_lone)
endfunction()

# wf_register_test_suites(PROGRAM LABELS): after each link, registers CTest tests that each run
# whole GoogleTest suites of PROGRAM, about WF_CASES_PER_TEST cases (cmake/gtest_suites.cmake).
# Starting a test program costs more than most cases: under Node the whole module is compiled
# at every start, and natively a start (dozens of shared libraries, fresh pages) costs about a
# tenth of a CPU-second, while all 268 common cases run in two seconds in one process. Case counts
# and failed cases come from each suite's JSON report, listed in tests/PROGRAM.suites
# (scripts/test-cases).
set(WF_CASES_PER_TEST 40 CACHE STRING "Cases a test process runs (whole suites)")
function(wf_register_test_suites program labels)
  set(ctest_file ${PROJECT_BINARY_DIR}/tests/${program}_suites.cmake)
  set(manifest ${PROJECT_BINARY_DIR}/tests/${program}.suites)
  get_property(emulator TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR)
  if(NOT emulator)
    set(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  string(REPLACE ";" "," emulator "${emulator}")
  string(REPLACE ";" "," labels "${labels}")
  add_custom_command(OUTPUT ${ctest_file} ${manifest}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DEMULATOR=${emulator}
            -DWORKING_DIRECTORY=${PROJECT_BINARY_DIR} -DLABELS=${labels}
            -DRESULTS_DIR=${PROJECT_BINARY_DIR}/test-results -DCTEST_FILE=${ctest_file}
            -DMANIFEST=${manifest} -DTIMEOUT=120 -DCASES_PER_TEST=${WF_CASES_PER_TEST}
            -P ${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake
    VERBATIM)
  add_custom_target(${program}_suites ALL DEPENDS ${ctest_file})
  set(include_file ${PROJECT_BINARY_DIR}/tests/${program}_include.cmake)
  file(WRITE ${include_file} "if(EXISTS [=[${ctest_file}]=])\n  include([=[${ctest_file}]=])\n"
       "else()\n  add_test([=[${program}_NOT_BUILT]=] [=[${program}_NOT_BUILT]=])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Links each test program from its folders' object libraries and lists its cases for CTest.
# Runs once, deferred to the end of the top folder, when every folder has added its tests.
function(wf_link_test_programs)
  get_property(programs GLOBAL PROPERTY WF_TEST_PROGRAMS)
  foreach(program IN LISTS programs)
    if(WF_UNITY)
      wf_batch_lone_test_sources(${program})
    endif()
    get_property(labels GLOBAL PROPERTY WF_TEST_PROGRAM_LABELS_${program})
    get_property(parts GLOBAL PROPERTY WF_TEST_PROGRAM_PARTS_${program})
    add_executable(${program})
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    target_link_libraries(${program} PRIVATE ${parts})
    if(NOT EMSCRIPTEN)
      target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/test_program_folder.cpp
                     ${PROJECT_SOURCE_DIR}/cmake/test_program_locale.cpp)
    endif()
    if(EMSCRIPTEN)
      # Test data is read through Node's file system, mounted at the same path.
      target_link_options(${program} PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
                          ${WF_TEST_COMPILE_OPTIONS})
    endif()
    wf_register_test_suites(${program} "${labels}")
    if("tsan" IN_LIST labels)
      add_dependencies(wf_tsan_tests ${program}_suites)
    endif()
    if("asan" IN_LIST labels)
      add_dependencies(wf_fuzzers ${program}_suites)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL wf_link_test_programs)

# Writes unity-targets.txt, each batched source beside the target whose batches may hold it (a
# test folder's sources under their program, whose batches span its folders), for
# scripts/unity-clashes: it checks every pair of a target's sources, whatever the batches.
function(wf_write_unity_targets)
  get_property(programs GLOBAL PROPERTY WF_TEST_PROGRAMS)
  foreach(program IN LISTS programs)
    get_property(parts GLOBAL PROPERTY WF_TEST_PROGRAM_PARTS_${program})
    foreach(part IN LISTS parts)
      set(program_of_${part} ${program})
    endforeach()
  endforeach()
  get_property(members GLOBAL PROPERTY WF_UNITY_MEMBERS)
  set(lines "")
  foreach(entry IN LISTS members)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 target)
    list(GET entry 1 source)
    if(DEFINED program_of_${target})
      set(target ${program_of_${target}})
    endif()
    string(APPEND lines "${target}\t${source}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/unity-targets.txt CONTENT "${lines}")
endfunction()
if(WF_UNITY)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL wf_write_unity_targets)
endif()

# wf_fuzzer(NAME n SOURCES s... DEPS d... [SEEDS dir] [MAX_LEN bytes] [DICT file] [TIMEOUT seconds])
# A libFuzzer target (built when WF_FUZZ is on) run by CTest for WF_FUZZ_SECONDS, starting from
# a copy of the seed folder so the source tree is never written.
# Without the entropic schedule (-entropic=0): its rare-feature bookkeeping searches a list of
# every feature seen rarely so far for each feature an input hits, which grows with the square
# of a target's features. The document import (180,000 features) spent 19 s of its 10 s in it
# before the first mutation; without it the same run made 1,266 inputs, the nine other targets
# of more than 30,000 counters 2 to 27 times as many (together 5.6% more edges), and the smaller
# ones reached the same coverage in sum (65,777 edges against 65,770).
function(wf_fuzzer)
  cmake_parse_arguments(ARG "" "NAME;SEEDS;MAX_LEN;DICT;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT WF_FUZZ)
    return()
  endif()
  wf_folder_identity(folder label)
  set(name fuzz_${ARG_NAME})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(wf_fuzzers ${name})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus_${ARG_NAME})
  set(seed_copy "")
  if(ARG_SEEDS)
    set(seed_copy "'${CMAKE_COMMAND}' -E copy_directory '${ARG_SEEDS}' '${corpus}' &&")
  endif()
  set(max_len "")
  if(ARG_MAX_LEN)
    set(max_len -max_len=${ARG_MAX_LEN})
  endif()
  if(ARG_DICT)
    set(max_len "${max_len} -dict='${ARG_DICT}'")
  endif()
  # One input may take longer than 10 s where a seed is deliberately heavy.
  set(timeout 10)
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  add_test(NAME ${name}
           COMMAND sh -c "mkdir -p '${corpus}' && ${seed_copy} '$<TARGET_FILE:${name}>' -max_total_time=${WF_FUZZ_SECONDS} -entropic=0 -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=${timeout} ${max_len} '${corpus}'")
  set_tests_properties(${name} PROPERTIES LABELS "${label};fuzz;slow")
endfunction()

# wf_benchmark(NAME n SOURCES s... DEPS d... [ARGS a...])
# A Google Benchmark program; CTest runs it once, briefly, so it cannot rot (label bench).
function(wf_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS;ARGS" ${ARGN})
  if(EMSCRIPTEN OR WF_FUZZ OR WF_SANITIZE)
    return()
  endif()
  wf_folder_identity(folder label)
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} --benchmark_min_time=0.01 ${ARG_ARGS})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${label};bench")
endfunction()

# wf_script_test(NAME n COMMAND c... [LABELS l...] [WORKING_DIRECTORY d] [HEAVY])
# A test that runs a command (a shell or Node script, a tool against real peers).
# HEAVY: the test keeps several processes busy (an X server, a browser engine, Node's workers):
# it counts as WF_HEAVY_TEST_PROCESSORS of ctest's -j, so on a two-core machine it runs alone
# and cannot time out for want of CPU next to another such test. Display tests are HEAVY.
set(WF_HEAVY_TEST_PROCESSORS 2 CACHE STRING "Processors a heavy end-to-end test counts as under ctest -j")
function(wf_script_test)
  cmake_parse_arguments(ARG "HEAVY" "NAME;WORKING_DIRECTORY" "COMMAND;LABELS" ${ARGN})
  wf_folder_identity(folder label)
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_COMMAND} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  # A backstop, not a bound: a script's own waits end a failing run long before this, but one
  # that waits on something with no time-out of its own must not hold the whole run.
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${label};${ARG_LABELS}" TIMEOUT 1200)
  list(GET ARG_COMMAND 0 program)
  # A script that starts a browser is heavy whether or not its test says so: two browsers at
  # once on two cores starve both.
  foreach(argument IN LISTS ARG_COMMAND)
    if(argument MATCHES "\\.(mjs|cjs|js|py)$" AND EXISTS "${argument}")
      file(STRINGS "${argument}" browser REGEX "launchBrowser\\(|chromium\\.launch\\(" LIMIT_COUNT 1)
      if(browser)
        set(ARG_HEAVY TRUE)
      endif()
    endif()
  endforeach()
  if(ARG_HEAVY OR program STREQUAL WF_XVFB_TEST)
    set_tests_properties(${ARG_NAME} PROPERTIES PROCESSORS ${WF_HEAVY_TEST_PROCESSORS})
  endif()
endfunction()
