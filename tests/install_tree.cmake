# Installs the build tree into a fresh prefix and checks what a user gets:
# a rendo and a rendo-chart that run, the manual pages where man looks for
# them, the licence and Debian's copyright and changelog files, and the
# examples of a nightly job. Called by CTest with -DBUILD_DIR=<dir>
# -DPREFIX=<dir> -DSOURCE_DIR=<dir> -DVERSION=<version>
# -DMAINTAINER=<name and address> -DMAN=<man or ""> -DGZIP=<gzip or "">
# (without gzip the build installs the pages and the changelog plain).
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

set(suffix "")
if(GZIP)
  set(suffix .gz)
endif()

# The text of an installed file, gunzipped when the build gzips it.
function(installed_text path gzipped out)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "no ${path} after the install")
  endif()
  if(gzipped)
    execute_process(COMMAND ${GZIP} -dc ${path} OUTPUT_VARIABLE text
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${path} is not gzipped")
    endif()
  else()
    file(READ ${path} text)
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Installed file `installed` holds source file `source`.
function(expect_copy installed gzipped source)
  installed_text(${installed} "${gzipped}" text)
  file(READ ${source} wanted)
  if(NOT text STREQUAL wanted)
    message(FATAL_ERROR "${installed} differs from ${source}")
  endif()
endfunction()

set(doc ${PREFIX}/share/doc/rendo)
expect_copy(${PREFIX}/share/man/man1/rendo.1${suffix} "${GZIP}"
            ${SOURCE_DIR}/doc/rendo.1)
expect_copy(${PREFIX}/share/man/man5/rendo.dat.5${suffix} "${GZIP}"
            ${SOURCE_DIR}/doc/rendo.dat.5)
expect_copy(${PREFIX}/share/man/man1/rendo-chart.1${suffix} "${GZIP}"
            ${SOURCE_DIR}/doc/rendo-chart.1)
expect_copy(${doc}/LICENSE "" ${SOURCE_DIR}/LICENSE)
foreach(example rendo-nightly rendo-nightly.service rendo-nightly.timer
                rendo-nightly.cron crashmail.prefs)
  expect_copy(${doc}/examples/${example} "" ${SOURCE_DIR}/examples/nightly/${example})
  # The script is installed ready to run; the other files are not programs.
  execute_process(COMMAND test -x ${doc}/examples/${example}
                  RESULT_VARIABLE not_executable)
  if(example STREQUAL "rendo-nightly" AND NOT not_executable EQUAL 0)
    message(FATAL_ERROR "${doc}/examples/${example} is not executable")
  elseif(NOT example STREQUAL "rendo-nightly" AND not_executable EQUAL 0)
    message(FATAL_ERROR "${doc}/examples/${example} is executable")
  endif()
endforeach()

# The copyright file in Debian's machine-readable format, with the licence
# of LICENSE; the changelog's newest entry is this version.
installed_text(${doc}/copyright "" copyright)
file(READ ${SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" line "${license}")
foreach(wanted
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "\nFiles: *\nCopyright: ${CMAKE_MATCH_1}\nLicense: Expat\n Permission is hereby granted"
    "\n .\n THE SOFTWARE IS PROVIDED \"AS IS\"")
  string(FIND "${copyright}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${doc}/copyright lacks \"${wanted}\":\n${copyright}")
  endif()
endforeach()
installed_text(${doc}/changelog${suffix} "${GZIP}" changelog)
string(FIND "${changelog}" "rendo (${VERSION}) unstable; urgency=medium\n" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "${doc}/changelog does not begin with version ${VERSION}:\n${changelog}")
endif()
string(FIND "${changelog}" "\n -- ${MAINTAINER}  " at)
if(at EQUAL -1)
  message(FATAL_ERROR "${doc}/changelog is not signed by ${MAINTAINER}:\n${changelog}")
endif()

# `man rendo`, `man 5 rendo.dat` and `man rendo-chart` find the pages in
# the installed tree.
if(MAN)
  foreach(page "rendo;man1/rendo.1" "5;rendo.dat;man5/rendo.dat.5"
               "rendo-chart;man1/rendo-chart.1")
    list(POP_BACK page file)
    execute_process(COMMAND ${MAN} -M ${PREFIX}/share/man -w ${page}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "man -w ${page} found nothing (${status}): ${errors}")
    endif()
    file(REAL_PATH ${PREFIX}/share/man/${file}${suffix} page_path)
    file(REAL_PATH ${found} found_path)
    if(NOT found_path STREQUAL page_path)
      message(FATAL_ERROR "man -w ${page} found ${found}, not ${page_path}")
    endif()
  endforeach()
endif()
