# Cross-builds the Windows program on Debian with mingw-w64 (g++-mingw-w64-x86-64-posix) and
# runs what it builds under Wine: cmake --toolchain cmake/toolchains/mingw-w64-x86_64.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GLYPHGRID_MINGW x86_64-w64-mingw32)
# The posix flavour: std::thread and friends come from winpthreads, linked in statically below.
set(CMAKE_C_COMPILER ${GLYPHGRID_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLYPHGRID_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${GLYPHGRID_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GLYPHGRID_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthreads go into each executable, so it needs no DLL of the
# toolchain beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and try_run() start the built programs through Wine; tests/wine/run.sh gives each test
# a prefix of its own.
# Without Wine the tree still builds; it just cannot run what it builds.
find_program(GLYPHGRID_WINE NAMES wine wine64)
if(GLYPHGRID_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${GLYPHGRID_WINE})
endif()
