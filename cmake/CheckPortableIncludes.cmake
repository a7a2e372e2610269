# Fails when a file under src/, tools/ or tests/ includes a POSIX or Linux header where the
# build does not select it for UNIX alone: only files that CMake builds on UNIX alone
# (POSIX_ONLY, files or folders) may, and, outside the program's own src/, lines inside an
# `#ifdef Q_OS_UNIX` (or Q_OS_LINUX, Q_OS_MACOS, __unix__, __linux__) block. The program and
# every test that needs nothing POSIX are kept buildable on Windows this way.
# Usage: cmake -DSOURCE_DIR=<top of the tree> -DPOSIX_ONLY=<paths,separated,by,commas>
#              -P CheckPortableIncludes.cmake
cmake_minimum_required(VERSION 3.16)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
string(REPLACE "," ";" posix_only "${POSIX_ONLY}")

# Headers that exist on POSIX systems (and Linux) alone; the standard C and C++ headers
# and Qt's are everywhere.
set(system_only
  "sys/[^>]+" "linux/[^>]+" "asm/[^>]+" "bits/[^>]+" "netinet/[^>]+" "arpa/[^>]+"
  "net/[^>]+" unistd fcntl termios poll pthread pty utmp dlfcn dirent pwd grp
  signal spawn sched semaphore syslog libgen strings glob fnmatch execinfo endian err
  mntent mqueue aio wordexp regex getopt paths)
list(JOIN system_only "|" alternatives)
set(include_pattern "^[ \t]*#[ \t]*include[ \t]*<(${alternatives})(\\.h)?>")
set(unix_macros "Q_OS_UNIX|Q_OS_LINUX|Q_OS_MACOS|Q_OS_DARWIN|__unix__|__linux__|__APPLE__")
set(unix_guard "^[ \t]*#[ \t]*(ifdef[ \t]+(${unix_macros})|if[ \t]+defined[ \t]*\\(?[ \t]*(${unix_macros}))")

function(is_posix_only path out)
  foreach(allowed IN LISTS posix_only)
    if(path STREQUAL allowed OR path MATCHES "^${allowed}/")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/src/*" "${SOURCE_DIR}/tools/*" "${SOURCE_DIR}/tests/*")
set(offenders "")
foreach(source IN LISTS sources)
  if(NOT source MATCHES "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl)$")
    continue()
  endif()
  is_posix_only("${source}" skip)
  if(skip)
    continue()
  endif()
  # The preprocessor's lines alone; a stack of the open conditionals, each ON where its
  # branch is taken on UNIX alone.
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#")
  set(stack "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*if")
      if(line MATCHES "${unix_guard}")
        list(APPEND stack ON)
      else()
        list(APPEND stack OFF)
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*(else|elif)")
      if(stack)
        list(POP_BACK stack)
        list(APPEND stack OFF)
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*endif")
      if(stack)
        list(POP_BACK stack)
      endif()
    elseif(line MATCHES "${include_pattern}"
           AND (source MATCHES "^src/" OR NOT "ON" IN_LIST stack))
      string(STRIP "${line}" line)
      list(APPEND offenders "  ${source}: ${line}")
    endif()
  endforeach()
endforeach()

if(offenders)
  list(JOIN offenders "\n" report)
  message(FATAL_ERROR "POSIX or Linux headers where the build does not select them for UNIX "
                      "alone; reach the system through Qt instead, put the call beside the "
                      "others in a file built on UNIX alone, or guard it with Q_OS_UNIX:\n${report}")
endif()
