# The platform's message dialog, window flash and fixed window frame.
vesker_test(tst_messagedlg SOURCES tst_messagedlg.cpp modalanswer.h testmain.h)
# The same answers on a real X server, where Alt+F4 goes to the window manager.
vesker_test(tst_messagedlg_wm SOURCES tst_messagedlg.cpp modalanswer.h testmain.h WM)
vesker_test(tst_flashwindow SOURCES tst_flashwindow.cpp testmain.h WM)
vesker_test(tst_windowframe SOURCES tst_windowframe.cpp formfixture.h testmain.h WM)
