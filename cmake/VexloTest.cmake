# vexlo_add_test(NAME SOURCES ... LIBS ... [LABEL unit|integration] [SERIAL] [THREADED] [TIMEOUT s]
#                 [COST s])
# THREADED marks a test whose threads meet (labelled "threaded"): scripts/test runs those
# under ThreadSanitizer.
# COST, about the seconds a test runs on two cores, has the longest started first in a fresh
# build that has no record of earlier runs, so a run does not end waiting on one alone.
# One QtTest executable per unit or concern, run on the offscreen platform.
function(vexlo_add_test name)
  cmake_parse_arguments(T "SERIAL;THREADED" "LABEL;TIMEOUT;COST" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Instrumented builds run several times slower (every allocation records its full stack),
  # a window-heavy test many times over; the limit is there to catch a hang, not to time.
  if(VEXLO_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 5")
  endif()
  # A Windows test under Wine starts through Wine's loader and services.
  if(CMAKE_CROSSCOMPILING)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  target_compile_definitions(${name} PRIVATE VEXLO_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS ${T_LABEL}
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8")
  if(T_THREADED)
    set_property(TEST ${name} APPEND PROPERTY LABELS threaded)
  endif()
  if(T_COST)
    set_tests_properties(${name} PROPERTIES COST ${T_COST})
  endif()
  if(T_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
