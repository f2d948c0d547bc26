# Cross-compiling the programs for 64-bit Windows with Debian's MinGW-w64 (posix thread model):
#   cmake -S . -B build-win --toolchain cmake/mingw-w64.cmake && cmake --build build-win
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUARREND_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUARREND_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUARREND_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUARREND_MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW-w64 tree only; programs (cmake's own helpers) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUARREND_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_STRIP ${QUARREND_MINGW_TRIPLET}-strip)
