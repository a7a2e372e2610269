# Timing of stored groups and the online run: small programs driving the real window and
# serial link against the simulated controller (each measurement takes seconds of real
# time, so they report their own figures rather than run under a benchmark loop).
add_executable(bench_online bench_online.cpp simbench.h)
target_link_libraries(bench_online PRIVATE vexlo_ui armsim)
add_executable(bench_download bench_download.cpp simbench.h)
target_link_libraries(bench_download PRIVATE vexlo_ui armsim)
