# Formats the manual page with every warning switched on and fails on any
# diagnostic. Called by CTest with -DPAGE=<page> -DMAN=<man> -DGROFF=<groff>
# (either tool may be "" or NOTFOUND), and -DWINDOWS=ON for the page's
# Windows form (groff -rW1; man formats the page as man shows it only).
cmake_minimum_required(VERSION 3.25)

set(checked FALSE)
set(problems "")

# man as a reader runs it: the page found by path, its preprocessors, and
# the warnings man-db asks groff for.
if(MAN AND NOT WINDOWS)
  execute_process(COMMAND ${MAN} --warnings -l -Tutf8 ${PAGE}
                  OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    string(APPEND problems "man --warnings (status ${status}):\n${errors}\n")
  endif()
  set(checked TRUE)
endif()

# groff -ww enables every warning category, not only man-db's default set.
set(registers "")
if(WINDOWS)
  set(registers -rW1)
endif()
if(GROFF)
  execute_process(COMMAND ${GROFF} -ww ${registers} -man -Tutf8 -z ${PAGE}
                  OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    string(APPEND problems "groff -ww (status ${status}):\n${errors}\n")
  endif()
  set(checked TRUE)
endif()

if(NOT checked)
  message("SKIPPED: neither man nor groff is installed")
elseif(NOT problems STREQUAL "")
  message(FATAL_ERROR "${PAGE} does not format cleanly:\n${problems}")
endif()
