# The platform's message dialog, window flash and fixed window frame.
vesker_test(tst_messagedlg SOURCES tst_messagedlg.cpp modalanswer.h testmain.h)
# The same answers on a real X server, where Alt+F4 goes to the window manager.
vesker_test(tst_messagedlg_wm SOURCES tst_messagedlg.cpp modalanswer.h testmain.h WM)
vesker_test(tst_flashwindow SOURCES tst_flashwindow.cpp testmain.h WM)
vesker_test(tst_windowframe SOURCES tst_windowframe.cpp formfixture.h testmain.h WM)
# The confirmation's button order on each desktop, one run per desktop: the
# platform theme is chosen from the environment as the application starts.
vesker_test(tst_dialogorder SOURCES tst_dialogorder.cpp modalanswer.h testmain.h X11)
set_tests_properties(tst_dialogorder PROPERTIES ENVIRONMENT "DIALOG_TEST_DESKTOP=none")
foreach(desktop GNOME KDE XFCE)
    add_test(NAME tst_dialogorder_${desktop}
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/with-x11.sh $<TARGET_FILE:tst_dialogorder>)
    set_tests_properties(tst_dialogorder_${desktop} PROPERTIES ENVIRONMENT "DIALOG_TEST_DESKTOP=${desktop}")
endforeach()
