# Cross-builds tamsil.dll and its tests for Windows x86-64 with Debian's
# mingw-w64 (the posix thread model, which has std::timed_mutex):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Test programs run under Wine when ctest runs them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMSIL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAMSIL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMSIL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMSIL_MINGW_TRIPLE}-windres)

# Libraries and headers of the target come from the toolchain's own tree and
# from CMAKE_PREFIX_PATH (the Windows builds of the dependencies), never from
# the build machine's /usr.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TAMSIL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TAMSIL_WINE NAMES wine wine64)
if(TAMSIL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAMSIL_WINE})
endif()
