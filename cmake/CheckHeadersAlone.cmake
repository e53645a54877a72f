# Fails when a header of the folder (and its subfolders) does not compile on
# its own: every file includes what it uses. The builds that batch files or
# precompile headers would hide such a header behind the one included
# before it.
#   cmake -DCXX=<compiler> -DROOT=<source root> -DDIR=<folder below ROOT>
#         -DINCLUDES=<more include folders, |-separated> -P CheckHeadersAlone.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT CXX OR NOT ROOT OR NOT DIR)
  message(FATAL_ERROR "CheckHeadersAlone: CXX, ROOT and DIR must be set")
endif()
file(GLOB_RECURSE headers RELATIVE ${ROOT} ${ROOT}/${DIR}/*.h)
# The test data holds the check's own fixtures.
list(FILTER headers EXCLUDE REGEX "^tests/data/")
list(SORT headers)
set(flags -std=c++20 -fsyntax-only -DORV_BINARY_DIR=\"\" -DORV_TEST_DATA_DIR=\"\" -I${ROOT})
string(REPLACE "|" ";" includes "${INCLUDES}")
foreach(folder IN LISTS includes)
  list(APPEND flags -I${folder})
endforeach()
set(failed "")
foreach(header IN LISTS headers)
  execute_process(COMMAND ${CXX} ${flags} -x c++ /dev/null -include ${ROOT}/${header}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REGEX MATCH "[^\n]*error:[^\n]*" first "${output}")
    string(APPEND failed "${header}: ${first}\n")
  endif()
endforeach()
list(LENGTH headers count)
if(failed)
  # As written: an error message of CMake's own would be wrapped.
  message(NOTICE "${failed}")
  message(FATAL_ERROR "Headers of ${DIR} that do not compile alone: see above")
endif()
message(STATUS "CheckHeadersAlone: the ${count} headers of ${DIR} compile alone")
