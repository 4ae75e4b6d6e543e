# Cross-builds a native 64-bit Windows rendo.exe with Debian's mingw-w64
# (package g++-mingw-w64-x86-64-posix). The -posix compilers are the ones
# whose std::thread works; everything is linked statically, so the program
# needs no DLL beyond those Windows itself ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RENDO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RENDO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RENDO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RENDO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RENDO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
