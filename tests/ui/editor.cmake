# The action list editor and the action files, in the window over a recording link.
vexlo_add_test(tst_actionlist SOURCES tst_actionlist.cpp editorsupport.h LIBS vexlo_ui LABEL unit)
vexlo_add_test(tst_actionfiles_window SOURCES tst_actionfiles_window.cpp editorsupport.h
  LIBS vexlo_ui LABEL unit)
# Undo and redo of the frame list, through the keys, in the window over a recording link.
vexlo_add_test(tst_actionundo SOURCES tst_actionundo.cpp editorsupport.h LIBS vexlo_ui LABEL unit)
