# Fails when a source of the base layer reads a program option: the base
# layer takes what it needs as arguments or from OrvBaseSettings, which the
# option layer keeps current. The option accessor and the option entries of
# the hooks, which the layers above use, are the only sources of base that
# name options.
#   cmake -DROOT=<folder holding base/> -P CheckBaseReadsNoOption.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/OrvSourceLines.cmake)
if(NOT ROOT)
  message(FATAL_ERROR "CheckBaseReadsNoOption: ROOT is not set")
endif()
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/base/*.cpp ${ROOT}/base/*.h)
list(FILTER sources EXCLUDE REGEX "^base/strings/(OrvOpt|OrvOptionTable|OrvHooks)\\.(h|cpp)$")
set(pattern "(OrvOpt::|OrvOptId::|OrvOptEnum::|OrvHooks::(Option|SetOption|ReplaceOptionValues|DefaultOptionText)|#include \"base/strings/(OrvOpt|OrvOptIds|OrvOptionTable)\\.h\")")
orv_source_lines(found ${ROOT} "${pattern}" ${sources})
if(found)
  message(FATAL_ERROR "The base layer reads options; take the value as an argument or from OrvBaseSettings:\n${found}")
endif()
message(STATUS "CheckBaseReadsNoOption: ${ROOT}: the base layer reads no option")
