# PlaySoundA against the real libcanberra and ALSA: the test runs a probe
# process per scenario and reads what ALSA wrote and what the probe printed.
qt_add_executable(tst_playsound_probe tst_playsound_probe.cpp)
target_link_libraries(tst_playsound_probe PRIVATE vesker_platform)

vesker_test(tst_playsound SOURCES tst_playsound.cpp testmain.h)
target_compile_definitions(tst_playsound PRIVATE
    VESKER_SOUND_PROBE="$<TARGET_FILE:tst_playsound_probe>")
# The probe and the shipped sound must be there before the test runs.
add_dependencies(tst_playsound tst_playsound_probe vesker_sound)
# The test process itself plays nothing; should it ever, it goes nowhere.
set_property(TEST tst_playsound APPEND PROPERTY ENVIRONMENT
    "CANBERRA_DRIVER=alsa" "CANBERRA_DEVICE=null")

# The whole window with the real audio path and no usable audio: once with a
# device that does not exist, once with no sound driver at all.
vesker_test(tst_setwithoutsound SOURCES tst_setwithoutsound.cpp formfixture.h testmain.h)
add_dependencies(tst_setwithoutsound vesker_sound)
set_property(TEST tst_setwithoutsound APPEND PROPERTY ENVIRONMENT
    "CANBERRA_DRIVER=alsa" "CANBERRA_DEVICE=nowhere")
add_test(NAME tst_setwithoutsound_nodriver COMMAND tst_setwithoutsound)
set_tests_properties(tst_setwithoutsound_nodriver PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;CANBERRA_DRIVER=nosuch")
