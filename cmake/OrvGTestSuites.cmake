# Run by CTest when it reads the tests (see orv_tests): lists the cases of a
# test program and adds one test per suite, which runs the suite's cases in
# one process. Set by the caller: ORV_SUITE_PROGRAM, ORV_SUITE_PREFIX,
# ORV_SUITE_WORKDIR, ORV_SUITE_ENV.
if(NOT EXISTS "${ORV_SUITE_PROGRAM}")
  # As GoogleTest's own discovery does: a program that is not built shows as
  # a test that fails, not as no tests at all.
  add_test("${ORV_SUITE_PREFIX}_NOT_BUILT" "${ORV_SUITE_PROGRAM}")
  return()
endif()
execute_process(COMMAND "${ORV_SUITE_PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${ORV_SUITE_WORKDIR}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Cannot list the tests of ${ORV_SUITE_PROGRAM} (${result}):\n${listing}${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line is its name and a dot, for typed suites followed by
  # "  # TypeParam = ..."; its cases follow indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(test "${ORV_SUITE_PREFIX}.${suite}")
    add_test("${test}" "${ORV_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${test}" PROPERTIES WORKING_DIRECTORY "${ORV_SUITE_WORKDIR}"
      ENVIRONMENT "${ORV_SUITE_ENV}")
  endif()
endforeach()
