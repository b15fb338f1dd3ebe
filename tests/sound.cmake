# PlaySoundA against the real libcanberra and ALSA: the test runs a probe
# process per scenario and reads what ALSA wrote and what the probe printed.
qt_add_executable(tst_playsound_probe tst_playsound_probe.cpp)
target_link_libraries(tst_playsound_probe PRIVATE vesker_platform)

vesker_test(tst_playsound SOURCES tst_playsound.cpp testmain.h)
target_compile_definitions(tst_playsound PRIVATE
    VESKER_SOUND_PROBE="$<TARGET_FILE:tst_playsound_probe>")
# The probe and the shipped sound must be there before the test runs.
add_dependencies(tst_playsound tst_playsound_probe vesker_sound)
# Where the tests below look for a sound server: a socket that never exists,
# so that none of them reaches the sound server of the session they run in.
set(no_sound_server "PULSE_SERVER=unix:${CMAKE_CURRENT_BINARY_DIR}/no-sound-server")

# The test process itself plays nothing; should it ever, it goes nowhere.
set_property(TEST tst_playsound APPEND PROPERTY ENVIRONMENT
    "CANBERRA_DRIVER=alsa" "CANBERRA_DEVICE=null" "${no_sound_server}")

# The whole window with the real audio path and no usable audio: once with a
# device that does not exist, once with no sound driver at all.
vesker_test(tst_setwithoutsound SOURCES tst_setwithoutsound.cpp formfixture.h testmain.h)
add_dependencies(tst_setwithoutsound vesker_sound)
set_property(TEST tst_setwithoutsound APPEND PROPERTY ENVIRONMENT
    "CANBERRA_DRIVER=alsa" "CANBERRA_DEVICE=nowhere" "${no_sound_server}")
add_test(NAME tst_setwithoutsound_nodriver COMMAND tst_setwithoutsound)
set_tests_properties(tst_setwithoutsound_nodriver PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;CANBERRA_DRIVER=nosuch;${no_sound_server}")
# And as on a desktop whose sound server is not running: canberra's own
# choice of driver, ALSA's own configuration.
add_test(NAME tst_setwithoutsound_noserver COMMAND tst_setwithoutsound)
set_tests_properties(tst_setwithoutsound_noserver PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${no_sound_server}"
    ENVIRONMENT_MODIFICATION "CANBERRA_DRIVER=unset:;CANBERRA_DEVICE=unset:;ALSA_CONFIG_PATH=unset:")
