# Runs lintian, Debian's package checker, on the package that the packages
# test built, and fails on any error or warning it reports.
# Called by CTest with -DLINTIAN=<lintian or ""> -DWORK_DIR=<dir of the .deb>.
cmake_minimum_required(VERSION 3.25)

if(NOT LINTIAN)
  message("SKIPPED: lintian is not installed")
  return()
endif()
file(GLOB package ${WORK_DIR}/*.deb)
list(LENGTH package count)
if(count EQUAL 0)
  message("SKIPPED: no Debian package was built (dpkg-deb is not installed)")
  return()
endif()
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb, found: ${package}")
endif()

# Errors and warnings are shown by default; lintian talks about running as
# root on standard error, which is no finding.
execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${package}
                OUTPUT_VARIABLE findings ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT findings STREQUAL "")
  message(FATAL_ERROR "lintian (status ${status}) on ${package}:\n${findings}${errors}")
endif()
