# Installs the build tree into a fresh prefix and checks what a user gets:
# a rendo and a rendo-chart that run, and their manual pages where man looks
# for them. Called by CTest with -DBUILD_DIR=<dir> -DPREFIX=<dir>
# -DPAGE=<rendo's source page> -DCHART_PAGE=<rendo-chart's> -DMAN=<man or "">.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_VARIABLE output ERROR_VARIABLE output
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

set(program ${PREFIX}/bin/rendo)
if(NOT EXISTS ${program} OR IS_DIRECTORY ${program})
  message(FATAL_ERROR "no ${program} after the install")
endif()

# Without arguments the program prints its banner and the short usage.
execute_process(COMMAND ${program} OUTPUT_VARIABLE console
                ERROR_VARIABLE errors RESULT_VARIABLE status)
string(CONCAT expected
       "Rendo v1.0 of Mar 18 1991 -- written by the Rendo authors\n"
       " [report design by the Rendo authors]\n"
       "\n"
       "Usage: RENDO [logfile] [-switches ...]\n"
       "   or: RENDO HELP  for more help\n")
if(NOT status EQUAL 0 OR NOT console STREQUAL expected)
  message(FATAL_ERROR "${program} (status ${status}) printed:\n${console}${errors}")
endif()

# rendo-chart's help: its banner, then the usage, status 0.
set(chart ${PREFIX}/bin/rendo-chart)
execute_process(COMMAND ${chart} -h OUTPUT_VARIABLE console
                ERROR_VARIABLE errors RESULT_VARIABLE status)
string(FIND "${console}" "rendo-chart v1.0 -- charts of the Rendo history database\n\nUsage: rendo-chart " at)
if(NOT status EQUAL 0 OR NOT at EQUAL 0)
  message(FATAL_ERROR "${chart} -h (status ${status}) printed:\n${console}${errors}")
endif()

# Each page is installed as it is in the source tree, and `man NAME` finds
# it in the installed tree.
foreach(name_and_source "rendo;${PAGE}" "rendo-chart;${CHART_PAGE}")
  list(GET name_and_source 0 name)
  list(GET name_and_source 1 source)
  set(page ${PREFIX}/share/man/man1/${name}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "no ${page} after the install")
  endif()
  file(SHA256 ${page} installed_hash)
  file(SHA256 ${source} source_hash)
  if(NOT installed_hash STREQUAL source_hash)
    message(FATAL_ERROR "${page} differs from ${source}")
  endif()
  if(MAN)
    execute_process(COMMAND ${MAN} -M ${PREFIX}/share/man -w ${name}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_VARIABLE errors RESULT_VARIABLE status)
    file(REAL_PATH ${page} page_path)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "man -w ${name} found nothing (${status}): ${errors}")
    endif()
    file(REAL_PATH ${found} found_path)
    if(NOT found_path STREQUAL page_path)
      message(FATAL_ERROR "man -w ${name} found ${found}, not ${page}")
    endif()
  endif()
endforeach()
