# Start-up, memory and link-lag figures gathered by scripts/bench, and the screenshot
# program of scripts/screenshot.

# Start-up to first paint and memory after start: the program's own start-up, the
# floor of a bare Qt Widgets window, and the runner that times both.
add_executable(bench_firstpaint startup/vexlo_start.cpp startup/firstpaint.h)
target_link_libraries(bench_firstpaint PRIVATE vexlo_ui)
add_executable(bench_floorwindow startup/floor_window.cpp startup/firstpaint.h)
target_link_libraries(bench_floorwindow PRIVATE Qt5::Widgets)
add_executable(bench_formwindow startup/form_window.cpp startup/firstpaint.h)
target_link_libraries(bench_formwindow PRIVATE vexlo_ui)
# The form's header comes from the window library, not from a second uic run here.
set_target_properties(bench_formwindow PROPERTIES AUTOUIC OFF)
add_executable(bench_coldstart startup/coldstart.cpp)
target_include_directories(bench_coldstart PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# Slider change to frame at the simulated arm, on a paced 9600-baud line.
add_executable(bench_linklag bench_linklag.cpp pacedline.cpp pacedline.h quietline.h)
target_link_libraries(bench_linklag PRIVATE vexlo_ui armsim)

# The README's picture of the window, taken by scripts/screenshot.
add_executable(vexlo-shot screenshot/window_shot.cpp)
target_link_libraries(vexlo-shot PRIVATE vexlo_ui)
target_include_directories(vexlo-shot PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# Memory and time of undo on a long list: a 100,000-frame file opened and taken back.
add_executable(bench_undo bench_undo.cpp benchframes.h benchstats.h nolink.h)
target_link_libraries(bench_undo PRIVATE vexlo_ui)

# Edits at the top of a long list, and their undo and redo.
add_executable(bench_topedits bench_topedits.cpp benchframes.h benchstats.h nolink.h)
target_link_libraries(bench_topedits PRIVATE vexlo_ui)
