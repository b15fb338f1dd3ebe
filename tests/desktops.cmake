# The end-of-set mark in real GNOME and KDE compositors the test starts.
qt_add_executable(attention_helper attention_helper.cpp)
target_link_libraries(attention_helper PRIVATE veskform)
vesker_test(tst_desktopattention SOURCES tst_desktopattention.cpp desktopsessions.h testmain.h)
target_compile_definitions(tst_desktopattention PRIVATE VESKER_HELPER="$<TARGET_FILE:attention_helper>")
add_dependencies(tst_desktopattention attention_helper)
set_tests_properties(tst_desktopattention PROPERTIES TIMEOUT 300)
