# Stored action groups and the online run, through the window over a recording link.
vexlo_add_test(tst_stored SOURCES tst_stored.cpp groupsupport.h LIBS vexlo_ui LABEL unit TIMEOUT 300 THREADED
  COST 33)
vexlo_add_test(tst_online SOURCES tst_online.cpp groupsupport.h LIBS vexlo_ui LABEL unit THREADED)
