# The main window driven through its real widgets.
vesker_test(tst_window SOURCES tst_window.cpp formfixture.h testmain.h)
vesker_test(tst_chooser SOURCES tst_chooser.cpp formfixture.h testmain.h)
vesker_test(tst_countdown SOURCES tst_countdown.cpp formfixture.h testmain.h)
vesker_test(tst_clocklines SOURCES tst_clocklines.cpp formfixture.h testmain.h)
vesker_test(tst_endofset SOURCES tst_endofset.cpp formfixture.h modalanswer.h testmain.h)
vesker_test(tst_realwindow SOURCES tst_realwindow.cpp formfixture.h testmain.h WM)
target_compile_definitions(tst_realwindow PRIVATE VESKER_PROGRAM="$<TARGET_FILE:vesker>")
add_dependencies(tst_realwindow vesker)
# Where the program's window opens, on X servers of several sizes and scales
# that the test starts itself.
vesker_test(tst_placement SOURCES tst_placement.cpp testmain.h windowfocus.h xtools.h BUS)
target_compile_definitions(tst_placement PRIVATE VESKER_PROGRAM="$<TARGET_FILE:vesker>")
add_dependencies(tst_placement vesker)
