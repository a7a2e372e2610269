# Cross-building for 64-bit Windows with Debian's MinGW-w64, posix-threads flavour (what
# std::thread and Qt's own threads need). Qt for MinGW is named with
# -DCMAKE_PREFIX_PATH=<its prefix>; scripts/windows builds one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Qt's package files live outside the target's root, in the prefix named on the command line.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
