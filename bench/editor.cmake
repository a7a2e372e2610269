# The action table in the window: opening, integrating, marking and adding on long lists.
add_executable(bench_actiontable bench_actiontable.cpp nolink.h)
target_link_libraries(bench_actiontable PRIVATE vexlo_ui benchmark::benchmark)
