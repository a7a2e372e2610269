# The arm controls on the window's own serial path against the simulated controller.
vexlo_add_test(tst_arm_e2e SOURCES tst_arm_e2e.cpp LIBS vexlo_ui armsim SDL2::SDL2
  LABEL integration SERIAL TIMEOUT 180)
