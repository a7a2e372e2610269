# Connecting to the simulated controller over a pseudo-terminal: detection, failures, loss.
vexlo_add_test(tst_connection_e2e SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_connection_e2e.cpp
  LIBS vexlo_ui armsim LABEL integration SERIAL TIMEOUT 180 THREADED)
