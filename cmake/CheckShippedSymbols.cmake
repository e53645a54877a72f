# Fails when a shipped binary defines or imports a test entry point of the
# wrapper library or a reset of its classes' state: those live in the
# test-support library (tests/support) that only tests and benchmarks link.
#   cmake -DNM=<nm> -DFILES=<binary;...> -P CheckShippedSymbols.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT NM OR NOT FILES)
  message(FATAL_ERROR "CheckShippedSymbols: NM and FILES must be set")
endif()
set(pattern "ORVNXTesting_|ORVNXTestState|ORVNX[A-Za-z]*::(ResetStatics|ResetForTests)|ORVNXSysUtils_Reset[A-Za-z]*State|ORVNXOptionManager::Reset\\(")
set(found "")
foreach(file IN LISTS FILES)
  # The dynamic table (what a library exports, what a program imports) and
  # the full table where the binary still has it.
  set(symbols "")
  foreach(table -D "")
    execute_process(COMMAND ${NM} -C ${table} ${file} OUTPUT_VARIABLE out ERROR_QUIET RESULT_VARIABLE rc)
    if(rc EQUAL 0)
      string(APPEND symbols "${out}")
    endif()
  endforeach()
  if(symbols STREQUAL "")
    message(FATAL_ERROR "CheckShippedSymbols: no symbols read from ${file}")
  endif()
  string(REGEX MATCHALL "[^\n]*(${pattern})[^\n]*" lines "${symbols}")
  foreach(line IN LISTS lines)
    get_filename_component(name ${file} NAME)
    string(APPEND found "  ${name}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Test entry points or resets in a shipped binary; they belong in tests/support:\n${found}")
endif()
message(STATUS "CheckShippedSymbols: no test entry point or reset in ${FILES}")
