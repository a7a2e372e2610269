# Arm control in the window, over the recording link: servo channels, deviations, the
# coordinate jog from the pad and from the keyboard.
vexlo_add_test(tst_servos SOURCES tst_servos.cpp armwindow.h LIBS vexlo_ui LABEL unit)
vexlo_add_test(tst_deviation SOURCES tst_deviation.cpp armwindow.h LIBS vexlo_ui LABEL unit THREADED)
vexlo_add_test(tst_jog SOURCES tst_jog.cpp armwindow.h LIBS vexlo_ui LABEL unit)
vexlo_add_test(tst_keyjog SOURCES tst_keyjog.cpp armwindow.h LIBS vexlo_ui LABEL unit COST 13)
vexlo_add_test(tst_keydetect SOURCES tst_keydetect.cpp LIBS vexlo_ui LABEL unit)
# The game pads in the window: SDL's virtual pads plugged in inside the test's own process.
vexlo_add_test(tst_padwindow SOURCES tst_padwindow.cpp armwindow.h LIBS vexlo_ui SDL2::SDL2 LABEL unit)
