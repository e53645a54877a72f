# One static library per source folder: every .cpp directly in the folder,
# except the program entry point. Headers are included by folder path from the root.
function(orv_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/ORVNXMain\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    if(ARGN)
      target_link_libraries(${name} PUBLIC ${ARGN})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    if(ARGN)
      target_link_libraries(${name} INTERFACE ${ARGN})
    endif()
  endif()
endfunction()

# Libraries that call each other: each links all the others, which CMake
# resolves by repeating the static archives on the link line; chains of
# calls through several layers need more than one repetition.
function(orv_link_group)
  foreach(lib ${ARGV})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      set_target_properties(${lib} PROPERTIES LINK_INTERFACE_MULTIPLICITY 4)
    endif()
    foreach(other ${ARGV})
      if(NOT lib STREQUAL other)
        if(type STREQUAL "INTERFACE_LIBRARY")
          target_link_libraries(${lib} INTERFACE ${other})
        else()
          target_link_libraries(${lib} PUBLIC ${other})
        endif()
      endif()
    endforeach()
  endforeach()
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
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # GoogleTest's headers dominate the compile time of every test file.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>
    <string> <vector> <map> <memory> <filesystem> <fstream> <sstream>)
  target_compile_definitions(${name} PRIVATE
    ORV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    ORV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ORV_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# One benchmark program per source file in bench/<dir>/ (files are named bench_<what>.cpp).
function(orv_benchmarks dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/${dir}/*.cpp)
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${stem} ${src})
    target_link_libraries(${stem} PRIVATE ${ARGN} benchmark::benchmark benchmark::benchmark_main)
  endforeach()
endfunction()

# Executables in tools/<name>/: every .cpp of the folder is one program.
function(orv_tool name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(srcs)
    add_executable(${name} ${srcs})
    if(ARGN)
      target_link_libraries(${name} PRIVATE ${ARGN})
    endif()
  endif()
endfunction()
