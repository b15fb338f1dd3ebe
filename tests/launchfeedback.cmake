# The end of the desktop's launch feedback, against the real program.
vesker_test(tst_launchfeedback SOURCES tst_launchfeedback.cpp startupmessages.h testmain.h X11)
target_compile_definitions(tst_launchfeedback PRIVATE VESKER_PROGRAM="$<TARGET_FILE:vesker>")
add_dependencies(tst_launchfeedback vesker)
