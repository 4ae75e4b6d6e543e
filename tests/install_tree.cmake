# Installs the build tree into a fresh prefix and checks what a user gets:
# a rendo that runs and the manual page where man looks for it.
# Called by CTest with -DBUILD_DIR=<dir> -DPREFIX=<dir> -DPAGE=<source page>
# -DMAN=<man or "">.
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

set(page ${PREFIX}/share/man/man1/rendo.1)
if(NOT EXISTS ${page})
  message(FATAL_ERROR "no ${page} after the install")
endif()
file(SHA256 ${page} installed_hash)
file(SHA256 ${PAGE} source_hash)
if(NOT installed_hash STREQUAL source_hash)
  message(FATAL_ERROR "${page} differs from ${PAGE}")
endif()

# `man rendo` finds the page in the installed tree.
if(MAN)
  execute_process(COMMAND ${MAN} -M ${PREFIX}/share/man -w rendo
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_VARIABLE errors RESULT_VARIABLE status)
  file(REAL_PATH ${page} page_path)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "man -w rendo found nothing (${status}): ${errors}")
  endif()
  file(REAL_PATH ${found} found_path)
  if(NOT found_path STREQUAL page_path)
    message(FATAL_ERROR "man -w rendo found ${found}, not ${page}")
  endif()
endif()
