# The program's layers, lowest first. A layer's library links only the
# layer below it (and so everything further down), and its sources see only
# the folders of its own and the lower layers: each library compiles against
# an include view, a folder under the build tree with links to exactly those
# source folders (and to nxwrapper/, which lies below every layer). An
# include of a higher layer's header then fails to compile, and a call into
# a higher layer fails to link.
set_property(GLOBAL PROPERTY ORV_LAYER_DIRS "")
set_property(GLOBAL PROPERTY ORV_LAYER_LAST "")

# A folder of links to the given source folders.
function(orv_include_view view)
  set(root ${CMAKE_BINARY_DIR}/include-views/${view})
  file(REMOVE_RECURSE ${root})
  foreach(dir ${ARGN})
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
endfunction()

# Nearly all of a library unit's parse time goes to the standard library's
# headers (over nine tenths of its lines): they are precompiled once, by the
# first library, and every other library reuses that header. The fuzz build
# gives some libraries flags of their own (coverage, definitions): there the
# libraries with the same flags share one header.
set(ORV_LIBRARY_PCH_HEADERS <algorithm> <cstdint> <cstdio> <cstdlib> <cstring> <fstream>
  <functional> <list> <map> <memory> <ostream> <set> <string> <string_view>
  <unordered_map> <utility> <vector>)
# The libraries whose input handling the fuzz build instruments for coverage
# (fuzz/CMakeLists.txt); the log gets a definition of its own there.
set(ORV_FUZZ_COVERED_LIBRARIES orv_strings orv_system orv_options orv_xml orv_qln orv_xpdm
  orv_plmxml orv_main nxsim)
function(orv_library_pch target)
  set(flags all)
  if(ORV_FUZZ)
    if(target STREQUAL "orv_log")
      set(flags log)
    elseif(target IN_LIST ORV_FUZZ_COVERED_LIBRARIES)
      set(flags covered)
    else()
      set(flags plain)
    endif()
  endif()
  get_property(pch_owner GLOBAL PROPERTY ORV_LIBRARY_PCH_OWNER_${flags})
  if(pch_owner)
    target_precompile_headers(${target} REUSE_FROM ${pch_owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ORV_LIBRARY_PCH_HEADERS})
    set_property(GLOBAL PROPERTY ORV_LIBRARY_PCH_OWNER_${flags} ${target})
  endif()
endfunction()

# Files that keep to a unit of their own: the option table leaves its
# macros defined, and the other two give a class a member of a file-local
# type (g++ takes an included file for a header and warns about that).
set(ORV_UNITY_LIBS_APART
  base/strings/OrvOptionTable.cpp
  qln/OrvQLNIdTable.cpp
  run/OrvSubAssManagerClassify.cpp
)
# A library's files share most of their headers: compiled a few at a time
# in one unit each, the build parses them once per unit instead of once per
# file. The files of a library therefore keep their file-local names apart.
function(orv_library_unity target)
  if(NOT ORV_UNITY_LIBS)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${ORV_UNITY_LIBS_BATCH})
  get_target_property(srcs ${target} SOURCES)
  foreach(src ${srcs})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel IN_LIST ORV_UNITY_LIBS_APART)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# The next layer up: one static library of every .cpp directly in the folder
# (the program entry point excepted), linked with the layer below and the
# libraries given.
function(orv_layer name dir)
  get_property(dirs GLOBAL PROPERTY ORV_LAYER_DIRS)
  get_property(below GLOBAL PROPERTY ORV_LAYER_LAST)
  list(APPEND dirs ${dir})
  set_property(GLOBAL PROPERTY ORV_LAYER_DIRS "${dirs}")
  set_property(GLOBAL APPEND PROPERTY ORV_LAYERS ${name})
  set_property(GLOBAL PROPERTY ORV_LAYER_LAST ${name})
  set_property(GLOBAL PROPERTY ORV_LAYER_DIRS_OF_${name} "${dirs}")
  orv_include_view(${name} nxwrapper ${dirs})

  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/ORVNXMain\\.cpp$")
  if(srcs)
    set(scope PUBLIC)
    add_library(${name} STATIC ${srcs})
  else()
    set(scope INTERFACE)
    add_library(${name} INTERFACE)
  endif()
  # Own view only: a consumer's view comes from the consumer, not from here.
  if(srcs)
    target_include_directories(${name} PRIVATE ${CMAKE_BINARY_DIR}/include-views/${name})
    orv_library_pch(${name})
    orv_library_unity(${name})
  endif()
  if(below)
    target_link_libraries(${name} ${scope} ${below})
  endif()
  if(ARGN)
    target_link_libraries(${name} ${scope} ${ARGN})
  endif()
endfunction()

# The include view of a layer's library, for a program built on it.
function(orv_use_layer target layer)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/include-views/${layer})
endfunction()

# One GoogleTest program per test folder: tests/<dir>/*.cpp linked with the given libraries.
function(orv_tests dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${dir}")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  # The wrapper's test entry points, wherever the wrapper is linked.
  if(NOT "${ARGN}" STREQUAL "nxsim")
    target_link_libraries(${name} PRIVATE orv_nxtesting)
  endif()
  # A layer's tests see that layer's folders and the test tree, nothing above.
  list(GET ARGN 0 lib)
  # The resets of the layer's process-wide state, where it has them.
  if(TARGET ${lib}_testing)
    target_link_libraries(${name} PRIVATE ${lib}_testing)
  endif()
  get_property(dirs GLOBAL PROPERTY ORV_LAYER_DIRS_OF_${lib})
  if(dirs)
    orv_include_view(${name} nxwrapper ${dirs} tests)
    target_include_directories(${name} PRIVATE ${CMAKE_BINARY_DIR}/include-views/${name})
  else()
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # GoogleTest's headers dominate the compile time of every test file: the
  # first test program precompiles them, the others reuse its header.
  get_property(pch_owner GLOBAL PROPERTY ORV_TESTS_PCH_OWNER)
  if(pch_owner)
    target_precompile_headers(${name} REUSE_FROM ${pch_owner})
  else()
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>
      <string> <vector> <map> <memory> <filesystem> <fstream> <sstream>)
    set_property(GLOBAL PROPERTY ORV_TESTS_PCH_OWNER ${name})
  endif()
  # The test files of a folder share most of their headers and templates:
  # compiled a few at a time in one unit each, the build parses and
  # instantiates them once per unit instead of once per file.
  if(ORV_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${ORV_UNITY_TESTS_BATCH})
    # g++ takes a file included into such a unit for a header and then warns
    # about each test fixture in an anonymous namespace.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  target_compile_definitions(${name} PRIVATE
    ORV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    ORV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ORV_TESTS_BY_SUITE)
    # Most of a short test's processor time is the start and end of its
    # process under the sanitizers (loading and relocating the instrumented
    # wrapper library, registering globals, the leak check at exit): the
    # cases of a suite share one process, as each suite puts back the state
    # it changes. The tests are listed when CTest starts, as GoogleTest's
    # discovery does.
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(ORV_SUITE_PROGRAM \"$<TARGET_FILE:${name}>\")
set(ORV_SUITE_PREFIX \"${name}\")
set(ORV_SUITE_WORKDIR \"${CMAKE_BINARY_DIR}\")
set(ORV_SUITE_ENV \"ORV_BINARY_DIR=${CMAKE_BINARY_DIR}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/OrvGTestSuites.cmake\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ENVIRONMENT "ORV_BINARY_DIR=${CMAKE_BINARY_DIR}")
  endif()
endfunction()

# One benchmark program per source file in bench/<dir>/ (files are named bench_<what>.cpp).
function(orv_benchmarks dir)
  # Benchmarks share the tests' scratch-folder helpers (tests/common) and the
  # wrapper's test entry points (tests/support), nothing else of tests/.
  orv_include_view(bench-common tests/common tests/support)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/${dir}/*.cpp)
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${stem} ${src})
    target_link_libraries(${stem} PRIVATE ${ARGN} benchmark::benchmark benchmark::benchmark_main)
    # The benchmark library's and the standard headers, precompiled once for
    # every benchmark program.
    get_property(pch_owner GLOBAL PROPERTY ORV_BENCH_PCH_OWNER)
    if(pch_owner)
      target_precompile_headers(${stem} REUSE_FROM ${pch_owner})
    else()
      target_precompile_headers(${stem} PRIVATE <benchmark/benchmark.h>
        <string> <vector> <map> <memory> <filesystem> <fstream> <sstream>)
      set_property(GLOBAL PROPERTY ORV_BENCH_PCH_OWNER ${stem})
    endif()
    if(NOT "${ARGN}" STREQUAL "nxsim")
      target_link_libraries(${stem} PRIVATE orv_nxtesting)
    endif()
    list(GET ARGN 0 lib)
    if(TARGET ${lib}_testing)
      target_link_libraries(${stem} PRIVATE ${lib}_testing)
    endif()
    get_property(dirs GLOBAL PROPERTY ORV_LAYER_DIRS_OF_${lib})
    if(dirs)
      orv_use_layer(${stem} ${lib})
      target_include_directories(${stem} PRIVATE ${CMAKE_BINARY_DIR}/include-views/bench-common)
    else()
      target_include_directories(${stem} PRIVATE ${CMAKE_SOURCE_DIR})
    endif()
  endforeach()
endfunction()

# Executables in tools/<name>/: every .cpp of the folder is one program.
function(orv_tool name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(srcs)
    add_executable(${name} ${srcs})
    if(ARGN)
      target_link_libraries(${name} PRIVATE ${ARGN})
      # A tool built on a layer sees that layer's folders only.
      list(GET ARGN 0 lib)
      get_property(dirs GLOBAL PROPERTY ORV_LAYER_DIRS_OF_${lib})
      if(dirs)
        orv_use_layer(${name} ${lib})
      endif()
    endif()
  endif()
endfunction()
