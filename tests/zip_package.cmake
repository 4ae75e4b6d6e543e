# Builds the zip for Windows users from a configured Windows build tree
# into a scratch directory and checks what it holds: rendo.exe and
# rendo-chart.exe, which need no DLL that Windows lacks, the README, their
# manual pages as plain text and the licence, all in one folder.
# Called by CTest with -DBUILD_DIR=<dir> -DWORK_DIR=<dir> -DCPACK=<cpack>
# -DOBJDUMP=<x86_64-w64-mingw32-objdump> -DSOURCE_DIR=<top of the tree>.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake
                        -G ZIP -B ${WORK_DIR}
                WORKING_DIRECTORY ${BUILD_DIR}
                OUTPUT_VARIABLE output ERROR_VARIABLE output
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack -G ZIP failed (${status}):\n${output}")
endif()
file(GLOB zip ${WORK_DIR}/*.zip)
list(LENGTH zip count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one zip, found: ${zip}")
endif()
get_filename_component(top ${zip} NAME_WLE)

set(unpacked ${WORK_DIR}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip}
                WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zip}")
endif()
file(GLOB_RECURSE entries RELATIVE ${unpacked} ${unpacked}/*)
list(SORT entries)
set(expected "${top}/LICENSE;${top}/README.md;${top}/rendo-chart.exe;${top}/rendo-chart.txt;${top}/rendo.dat.txt;${top}/rendo.exe;${top}/rendo.txt")
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${zip} holds\n  ${entries}\ninstead of\n  ${expected}")
endif()

foreach(file README.md LICENSE)
  file(SHA256 ${unpacked}/${top}/${file} packed)
  file(SHA256 ${SOURCE_DIR}/${file} source)
  if(NOT packed STREQUAL source)
    message(FATAL_ERROR "${file} in the zip differs from the source tree's")
  endif()
endforeach()

# The manual pages read as plain text: the heading, a switch or a name of
# the page, and no backspace or escape left from a terminal's bold and
# underlining.
string(ASCII 8 backspace)
string(ASCII 27 escape)
foreach(page_words IN ITEMS "rendo;RENDO(1);SYNOPSIS;SOURCE_DATE_EPOCH"
                            "rendo-chart;RENDO-CHART(1);SYNOPSIS;RENDO.HTML"
                            "rendo.dat;RENDO.DAT(5);DESCRIPTION;awk")
  list(POP_FRONT page_words page)
  file(READ ${unpacked}/${top}/${page}.txt manual)
  foreach(wanted IN LISTS page_words)
    string(FIND "${manual}" "${wanted}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${page}.txt lacks \"${wanted}\"")
    endif()
  endforeach()
  string(FIND "${manual}" "${backspace}" bs_at)
  string(FIND "${manual}" "${escape}" esc_at)
  if(NOT bs_at EQUAL -1 OR NOT esc_at EQUAL -1)
    message(FATAL_ERROR "${page}.txt holds terminal control characters")
  endif()
endforeach()

# Linked statically: the programs import only DLLs that come with Windows.
foreach(program IN ITEMS rendo.exe rendo-chart.exe)
  execute_process(COMMAND ${OBJDUMP} -p ${unpacked}/${top}/${program}
                  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump cannot read ${program}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
  string(REPLACE "DLL Name: " "" imports "${imports}")
  string(TOLOWER "${imports}" imports)
  list(SORT imports)
  if(NOT imports STREQUAL "kernel32.dll;msvcrt.dll")
    message(FATAL_ERROR "${program} imports ${imports}, not only Windows' "
                        "own kernel32.dll and msvcrt.dll")
  endif()
endforeach()
