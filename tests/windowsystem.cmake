# The window system the program runs on, and its flash on Wayland, against
# real X and Wayland servers the test starts itself.
qt_add_executable(windowsystem_helper windowsystem_helper.cpp)
target_link_libraries(windowsystem_helper PRIVATE Qt6::Test veskform)
vesker_test(tst_windowsystem SOURCES tst_windowsystem.cpp displayservers.h relocatedprogram.h windowhelper.h testmain.h BUS)
target_compile_definitions(tst_windowsystem PRIVATE
    VESKER_PROGRAM="$<TARGET_FILE:vesker>" VESKER_HELPER="$<TARGET_FILE:windowsystem_helper>")
add_dependencies(tst_windowsystem vesker windowsystem_helper)

# The window system chosen from what the session offers.
qt_add_executable(windowchoice_helper windowchoice_helper.cpp)
target_link_libraries(windowchoice_helper PRIVATE veskform Qt6::GuiPrivate)
vesker_test(tst_windowchoice SOURCES tst_windowchoice.cpp desktopsessions.h displayservers.h relocatedprogram.h testmain.h BUS)
target_compile_definitions(tst_windowchoice PRIVATE VESKER_CHOICE_HELPER="$<TARGET_FILE:windowchoice_helper>")
add_dependencies(tst_windowchoice windowchoice_helper)

# The end-of-set mark in real GNOME and KDE compositors the test starts.
vesker_test(tst_desktopattention SOURCES tst_desktopattention.cpp desktopsessions.h windowhelper.h testmain.h)
target_compile_definitions(tst_desktopattention PRIVATE VESKER_HELPER="$<TARGET_FILE:windowsystem_helper>")
add_dependencies(tst_desktopattention windowsystem_helper)
set_tests_properties(tst_desktopattention PROPERTIES TIMEOUT 300)
