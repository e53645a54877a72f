# Fails when a source calls one of the by-name option getters or setters
# with a literal name: the program reads and sets its options through the
# typed accessors of OrvOpt (OrvOpt::InFile(), OrvOpt::Set(OrvOptId::...)),
# and the wrapper library reads its copy of them through the typed accessors
# of ORVNXOptionManager, so that a misspelt name does not compile and one
# place decides what an unset option means. Names as data (a child's option file, a label's
# settings) go through variables and stay allowed.
# Every top folder of ROOT is read except the tests (they exercise the
# by-name getters themselves), build folders and the listed ones.
#   cmake -DROOT=<folder> [-DEXCLUDE=<folder;...>] -P CheckTypedOptionReads.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/OrvSourceLines.cmake)
if(NOT ROOT)
  message(FATAL_ERROR "CheckTypedOptionReads: ROOT is not set")
endif()
file(GLOB tops RELATIVE ${ROOT} ${ROOT}/*)
set(sources "")
foreach(top IN LISTS tops)
  if(NOT IS_DIRECTORY ${ROOT}/${top} OR top MATCHES "^(\\.|build|tests$)" OR top IN_LIST EXCLUDE)
    continue()
  endif()
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.h)
  list(APPEND sources ${found})
endforeach()
set(pattern "(OrvOptionValue::(Text|Bool|Int|IsSet|Find|Set)|OrvHooks::(OptionText|OptionIsSet|OptionInt|OptionBool|SetOption)|ORVNXOptionManager::GetInstance\\(\\)\\.Get)[ \t]*\\([ \t]*\"")
orv_source_lines(found ${ROOT} "${pattern}" ${sources})
if(found)
  message(FATAL_ERROR "Options read or set by a literal name; use the typed accessors of OrvOpt (of ORVNXOptionManager in the wrapper):\n${found}")
endif()
message(STATUS "CheckTypedOptionReads: ${ROOT}: no option read by a literal name")
