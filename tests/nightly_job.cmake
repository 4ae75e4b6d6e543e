# Checks the nightly job shipped in examples/nightly/ as far as the machine
# can without running it: the script parses (and passes shellcheck), and
# systemd accepts the service and the timer.
# Called by CTest with -DSOURCE_DIR=<dir> -DWORK_DIR=<dir> -DSH=<sh>
# -DSHELLCHECK=<shellcheck or ""> -DSYSTEMD_ANALYZE=<systemd-analyze or "">.
cmake_minimum_required(VERSION 3.25)

set(job ${SOURCE_DIR}/examples/nightly)
foreach(script rendo-nightly rendo-nightly-crashmail)
  execute_process(COMMAND ${SH} -n ${job}/${script}
                  ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "sh -n ${script}:\n${errors}")
  endif()
  if(SHELLCHECK)
    execute_process(COMMAND ${SHELLCHECK} ${job}/${script}
                    OUTPUT_VARIABLE findings ERROR_VARIABLE errors
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "shellcheck ${script}:\n${findings}${errors}")
    endif()
  endif()
endforeach()
if(NOT SHELLCHECK)
  message("shellcheck is not installed: the scripts are only parsed")
endif()

# systemd wants the service's program to exist, so the units are checked in
# a scratch copy whose service starts the script where it lies.
if(SYSTEMD_ANALYZE)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})
  file(READ ${job}/rendo-nightly.service service)
  string(REPLACE "ExecStart=/usr/local/bin/rendo-nightly"
                 "ExecStart=${job}/rendo-nightly" moved "${service}")
  if(moved STREQUAL service)
    message(FATAL_ERROR "rendo-nightly.service does not start /usr/local/bin/rendo-nightly")
  endif()
  file(WRITE ${WORK_DIR}/rendo-nightly.service "${moved}")
  file(COPY ${job}/rendo-nightly.timer DESTINATION ${WORK_DIR})
  execute_process(COMMAND ${SYSTEMD_ANALYZE} verify
                          ${WORK_DIR}/rendo-nightly.service
                          ${WORK_DIR}/rendo-nightly.timer
                  OUTPUT_VARIABLE findings ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "systemd-analyze verify (status ${status}):\n${findings}${errors}")
  endif()
else()
  message("systemd-analyze is not installed: the units are not checked")
endif()
