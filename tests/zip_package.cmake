# Builds the zip for Windows users from a configured Windows build tree
# into a scratch directory and checks what it holds: rendo.exe and
# rendo-chart.exe, which need no DLL that Windows lacks and say in their
# headers which Windows they need, the README, their manual pages as plain
# text (rendo's in its Windows form), the licence, the nightly batch file
# and the example data, every text file with CR LF line ends, all in one
# folder.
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
set(texts LICENSE README.md examples/AREAS.BBS examples/RENDO.DAT
          examples/VORN1.LOG examples/VORN2.LOG examples/earlier/VORN.LOG
          rendo-chart.txt rendo-nightly.bat rendo.dat.txt rendo.txt)
set(expected ${texts} rendo-chart.exe rendo.exe)
list(TRANSFORM expected PREPEND "${top}/")
list(SORT expected)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${zip} holds\n  ${entries}\ninstead of\n  ${expected}")
endif()

# Every text file ends each line in CR LF, the end of the last line too.
# (file(READ) would take the carriage returns away: perl reads the bytes.)
foreach(file IN LISTS texts)
  execute_process(COMMAND perl -0777 -ne [=[exit(/(?<!\r)\n/ || !/\r\n\z/ ? 1 : 0)]=]
                          ${unpacked}/${top}/${file}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${file} in the zip has a line that does not end in CR LF")
  endif()
endforeach()

# The README, the licence, the batch file and the examples are the source
# tree's, with CR LF.
foreach(copy IN ITEMS "README.md;README.md" "LICENSE;LICENSE"
                      "rendo-nightly.bat;examples/nightly/rendo-nightly.bat"
                      "examples/VORN1.LOG;examples/VORN1.LOG"
                      "examples/VORN2.LOG;examples/VORN2.LOG"
                      "examples/AREAS.BBS;examples/AREAS.BBS"
                      "examples/RENDO.DAT;examples/RENDO.DAT"
                      "examples/earlier/VORN.LOG;examples/earlier/VORN.LOG")
  list(GET copy 0 packed)
  list(GET copy 1 source)
  file(READ ${SOURCE_DIR}/${source} wanted)
  string(REPLACE "\n" "\r\n" wanted "${wanted}")
  file(WRITE ${WORK_DIR}/wanted "${wanted}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                          ${WORK_DIR}/wanted ${unpacked}/${top}/${packed}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${packed} in the zip differs from the source tree's ${source}")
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

# rendo.txt is written for Windows: / switches, \ paths, *.MSG files, the
# values of %ERRORLEVEL% (Ctrl-C's too) and the Task Scheduler; none of the
# Linux page's shell, signals, crontab or lower-case message files.
file(READ ${unpacked}/${top}/rendo.txt manual)
foreach(wanted "rendo [logfile] [/a areasfile]" "/l[historyfile]"
               "cd /d C:\\FIDO" "msgdir\\*.MSG" "2.MSG),"
               "%ERRORLEVEL%" "-1073741510" "schtasks /create"
               "rendo-nightly.bat" "ANSI code page" "259 characters")
  string(FIND "${manual}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "rendo.txt, the Windows page, lacks \"${wanted}\"")
  endif()
endforeach()
foreach(unwanted "[-a areasfile]" "crontab" "128 plus" "SIGHUP"
                 "against the shell" "2.msg" "/var/spool" "holds a further")
  string(FIND "${manual}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "rendo.txt, the Windows page, holds \"${unwanted}\"")
  endif()
endforeach()

# The batch file says how the Task Scheduler runs it and tests the status
# so that an interrupted run (a negative status) counts as a failure.
file(READ ${unpacked}/${top}/rendo-nightly.bat batch)
foreach(wanted "schtasks /create /tn \"Rendo nightly\" /sc daily /st 23:55"
               "if %ERRORLEVEL% NEQ 0 set STATUS=1" "exit /b %STATUS%")
  string(FIND "${batch}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "rendo-nightly.bat lacks \"${wanted}\"")
  endif()
endforeach()

# Linked statically: the programs import only DLLs that come with Windows.
# Their headers ask for Windows Vista (6.0), the oldest that has every
# function they import.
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
  foreach(field MajorSubsystemVersion=6 MinorSubsystemVersion=0
                MajorOSystemVersion=6 MinorOSystemVersion=0)
    string(REPLACE "=" ";" field "${field}")
    list(GET field 0 name)
    list(GET field 1 value)
    if(NOT headers MATCHES "\n${name}[ \t]+${value}\n")
      message(FATAL_ERROR "${program}'s header does not have ${name} ${value}")
    endif()
  endforeach()
  # Vista is needed: slim reader/writer locks and GetTickCount64 are
  # imported (Windows XP has neither).
  foreach(vista_import AcquireSRWLockExclusive GetTickCount64)
    string(FIND "${headers}" " ${vista_import}\n" at)
    if(at EQUAL -1)
      message("${program} no longer imports ${vista_import}: it may run on "
              "an older Windows than the header says")
    endif()
  endforeach()
endforeach()
