# Programs cross-built for Windows run on this machine under wine (Debian
# package wine64), in a wine prefix of the build's own, so that a build
# never touches the user's ~/.wine. CTest runs tests through the wrapper
# below (CMAKE_CROSSCOMPILING_EMULATOR).
find_program(RENDO_WINE_PROGRAM NAMES wine wine64)
find_program(RENDO_WINESERVER_PROGRAM NAMES wineserver wineserver64
             PATHS /usr/lib/wine)
if(NOT RENDO_WINE_PROGRAM OR NOT RENDO_WINESERVER_PROGRAM)
  message(FATAL_ERROR
    "wine was not found: the Windows tests run under it. On Debian install "
    "it with: apt-get install wine64")
endif()
set(RENDO_WINE ${RENDO_WINE_PROGRAM})
set(RENDO_WINESERVER ${RENDO_WINESERVER_PROGRAM})
set(RENDO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in
               ${CMAKE_BINARY_DIR}/wine-run.sh
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
# Wine shows the machine's file system as drive Z:, so this is how a
# Windows program under wine names a path of this machine.
set(RENDO_WINE_DRIVE "Z:")
# The prefix is set up while the build compiles (it takes wine some ten
# seconds), not by the first test.
add_custom_command(OUTPUT ${RENDO_WINEPREFIX}/.ready
                   COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh --prepare
                   VERBATIM)
add_custom_target(wine_prefix ALL DEPENDS ${RENDO_WINEPREFIX}/.ready)
