# The units under src/ form layers, and a unit includes only its own
# headers and those of the layers below it: no two units depend on each
# other, directly or through others. Test files (*_test.cc) and the test
# helpers in src/testing/ sit above every layer and are not checked.
#
#   cmake -DSOURCE_DIR=<top of the tree> -P tests/layering.cmake
cmake_minimum_required(VERSION 3.25)

# From the bottom up; units on one line are side by side and do not
# include each other.
set(layers
  "platform"
  "options"
  "store"
  "logread;areas;history"
  "output"
  "reports"
  "driver;chart")

set(level 0)
foreach(layer IN LISTS layers)
  string(REPLACE ";" " " units "${layer}")
  separate_arguments(units)
  foreach(unit IN LISTS units)
    set(level_of_${unit} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

file(GLOB sources RELATIVE ${SOURCE_DIR}/src
     ${SOURCE_DIR}/src/*/*.h ${SOURCE_DIR}/src/*/*.cc)
set(failures "")
foreach(source IN LISTS sources)
  if(source MATCHES "_test\\.cc$" OR source MATCHES "^testing/")
    continue()
  endif()
  string(REGEX MATCH "^[^/]+" unit "${source}")
  if(NOT DEFINED level_of_${unit})
    string(APPEND failures "  src/${unit}/ has no place in the layers\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${source} includes
       REGEX "^#include \"[^/\"]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^/\"]+)/.*" "\\1" used "${line}")
    if(used STREQUAL unit)
      continue()
    endif()
    if(NOT DEFINED level_of_${used})
      string(APPEND failures "  src/${source}: ${line} (not a unit)\n")
    elseif(NOT level_of_${used} LESS level_of_${unit})
      string(APPEND failures "  src/${source}: ${line} (${used} is not below ${unit})\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "includes that do not point down the layers:\n${failures}")
endif()
message(STATUS "every include points down the layers")
