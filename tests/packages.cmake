# Builds the Debian package and the source tarball from a configured build
# tree into a scratch directory and checks what they hold. The package stays
# there for the lintian test.
# Called by CTest with -DBUILD_DIR=<dir> -DWORK_DIR=<dir> -DCPACK=<cpack>
# -DDPKG_DEB=<dpkg-deb or ""> -DSOURCE_NAME=<top folder of the tarball>.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run_cpack config generator)
  execute_process(COMMAND ${CPACK} --config ${BUILD_DIR}/${config}
                          -G ${generator} -B ${WORK_DIR}
                  WORKING_DIRECTORY ${BUILD_DIR}
                  OUTPUT_VARIABLE output ERROR_VARIABLE output
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack -G ${generator} failed (${status}):\n${output}")
  endif()
endfunction()

# The source tarball: the source tree without build trees and version
# control.
run_cpack(CPackSourceConfig.cmake TGZ)
file(GLOB tarball ${WORK_DIR}/*.tar.gz)
list(LENGTH tarball count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one source tarball, found: ${tarball}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tzf ${tarball}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list ${tarball}")
endif()
string(REPLACE "\n" ";" entries "${listing}")
foreach(wanted CMakeLists.txt CMakePresets.json README.md LICENSE doc/rendo.1
               doc/rendo.dat.5 doc/rendo-chart.1 examples/nightly/crashmail.prefs
               packaging/debian/copyright.in src/main.cc src/chart_main.cc
               tests/packages.cmake)
  if(NOT "${SOURCE_NAME}/${wanted}" IN_LIST entries)
    message(FATAL_ERROR "${tarball} lacks ${SOURCE_NAME}/${wanted}:\n${listing}")
  endif()
endforeach()
foreach(entry IN LISTS entries)
  if(entry STREQUAL "")
    continue()
  endif()
  string(FIND "${entry}" "${SOURCE_NAME}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${tarball} holds ${entry} outside ${SOURCE_NAME}/")
  endif()
  string(LENGTH "${SOURCE_NAME}/" top)
  string(SUBSTRING "${entry}" ${top} -1 inside)
  if(inside MATCHES "^(build|\\.git|\\.cache)(/|$)")
    message(FATAL_ERROR "${tarball} holds ${entry}")
  endif()
endforeach()

if(NOT DPKG_DEB)
  message("SKIPPED: dpkg-deb is not installed, no Debian package built")
  return()
endif()

run_cpack(CPackConfig.cmake DEB)
file(GLOB package ${WORK_DIR}/*.deb)
list(LENGTH package count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb, found: ${package}")
endif()
execute_process(COMMAND ${DPKG_DEB} --contents ${package}
                OUTPUT_VARIABLE contents RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb cannot read ${package}")
endif()
# Debian's policy: the pages and the changelog gzipped, the copyright file
# beside them; the licence and the nightly job's examples come along.
foreach(wanted "./usr/bin/rendo" "./usr/share/man/man1/rendo.1.gz"
               "./usr/bin/rendo-chart" "./usr/share/man/man1/rendo-chart.1.gz"
               "./usr/share/man/man5/rendo.dat.5.gz"
               "./usr/share/doc/rendo/copyright"
               "./usr/share/doc/rendo/changelog.gz"
               "./usr/share/doc/rendo/LICENSE"
               "./usr/share/doc/rendo/examples/rendo-nightly"
               "./usr/share/doc/rendo/examples/rendo-nightly.service"
               "./usr/share/doc/rendo/examples/rendo-nightly.timer"
               "./usr/share/doc/rendo/examples/rendo-nightly.cron"
               "./usr/share/doc/rendo/examples/crashmail.prefs")
  string(FIND "${contents}" " ${wanted}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${package} lacks ${wanted}:\n${contents}")
  endif()
endforeach()
foreach(unwanted "./usr/share/man/man1/rendo.1" "./usr/share/man/man1/rendo-chart.1"
                 "./usr/share/man/man5/rendo.dat.5")
  string(FIND "${contents}" " ${unwanted}\n" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${package} holds ${unwanted} uncompressed")
  endif()
endforeach()
# The nightly script is installed executable, to be copied as it is.
if(NOT contents MATCHES "\n-rwxr-xr-x [^\n]* \\./usr/share/doc/rendo/examples/rendo-nightly\n")
  message(FATAL_ERROR "${package} does not install rendo-nightly executable:\n${contents}")
endif()
# The package creates nothing it need not: no user, directory or log file
# of the sysop's (the README gives the commands), so no maintainer script
# and nothing outside /usr.
if(contents MATCHES "\n[^\n]* \\./(etc|var)/")
  message(FATAL_ERROR "${package} installs outside /usr:\n${contents}")
endif()
execute_process(COMMAND ${DPKG_DEB} --info ${package}
                OUTPUT_VARIABLE info RESULT_VARIABLE status)
if(info MATCHES "(pre|post)(inst|rm)")
  message(FATAL_ERROR "${package} has maintainer scripts:\n${info}")
endif()

foreach(field Package Version Maintainer Section Depends Description)
  execute_process(COMMAND ${DPKG_DEB} --field ${package} ${field}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(value STREQUAL "")
    message(FATAL_ERROR "${package} has no ${field} field")
  endif()
endforeach()
