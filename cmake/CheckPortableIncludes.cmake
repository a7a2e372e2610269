# Fails when a file under src/ includes a POSIX or Linux header, except in the one file
# that is built only where such calls exist. The program is kept buildable on Windows
# and macOS this way, although no build for them runs here.
# Usage: cmake -DSOURCE_DIR=<top of the tree> -P CheckPortableIncludes.cmake
cmake_minimum_required(VERSION 3.16)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# Headers that exist on POSIX systems (and Linux) alone; the standard C and C++ headers
# and Qt's are everywhere.
set(system_only
  "sys/[^>]+" "linux/[^>]+" "asm/[^>]+" "bits/[^>]+" "netinet/[^>]+" "arpa/[^>]+"
  "net/[^>]+" unistd fcntl termios poll pthread pty utmp dlfcn dirent pwd grp
  signal spawn sched semaphore syslog libgen strings glob fnmatch execinfo endian err
  mntent mqueue aio wordexp regex getopt paths)
list(JOIN system_only "|" alternatives)
set(pattern "^[ \t]*#[ \t]*include[ \t]*<(${alternatives})(\\.h)?>")

# The platform's own file for what QtSerialPort cannot tell.
set(allowed "src/link/linedriver_posix.cpp")

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*")
set(offenders "")
foreach(source IN LISTS sources)
  if(NOT source MATCHES "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl)$" OR source IN_LIST allowed)
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "${pattern}")
      string(STRIP "${line}" line)
      list(APPEND offenders "  ${source}: ${line}")
    endif()
  endforeach()
endforeach()

if(offenders)
  list(JOIN offenders "\n" report)
  message(FATAL_ERROR "POSIX or Linux headers outside ${allowed}; reach the system "
                      "through Qt instead, or put the call beside the others there:\n${report}")
endif()
