# Stored groups and the online run against the simulated controller on a pseudo-terminal.
vexlo_add_test(tst_stored_e2e SOURCES tst_stored_e2e.cpp LIBS vexlo_ui armsim
  LABEL integration SERIAL TIMEOUT 180)
