# The main window driven through its real widgets.
vesker_test(tst_window SOURCES tst_window.cpp formfixture.h testmain.h)
vesker_test(tst_chooser SOURCES tst_chooser.cpp formfixture.h testmain.h)
vesker_test(tst_countdown SOURCES tst_countdown.cpp formfixture.h testmain.h)
