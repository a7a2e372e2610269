# Timing of stored groups and the online run: small programs driving the real window and
# serial link against the simulated controller (each measurement takes seconds of real
# time, so they report their own figures rather than run under a benchmark loop).
add_executable(bench_online bench_online.cpp simbench.h)
target_link_libraries(bench_online PRIVATE vexlo_ui armsim)
add_executable(bench_download bench_download.cpp simbench.h)
target_link_libraries(bench_download PRIVATE vexlo_ui armsim)
# Escape during an online run to the stop command's arrival, over a 9600-baud line.
add_executable(bench_stop bench_stop.cpp pacedline.cpp pacedline.h pacedwindow.h quietline.h)
target_link_libraries(bench_stop PRIVATE vexlo_ui armsim)
# A game pad's stick let go to the last jog frame at the arm, over a 9600-baud line, from
# one of SDL's virtual pads.
add_executable(bench_padrelease bench_padrelease.cpp pacedline.cpp pacedline.h pacedwindow.h quietline.h)
target_link_libraries(bench_padrelease PRIVATE vexlo_ui armsim SDL2::SDL2)
target_include_directories(bench_padrelease PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
# Yes to the close question during a detection on a silent line, to the window destroyed.
add_executable(bench_close bench_close.cpp benchstats.h windowdriver.h)
target_link_libraries(bench_close PRIVATE vexlo_ui armsim)
