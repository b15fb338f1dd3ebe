# The chime against real PulseAudio and PipeWire servers that the test
# starts itself on private sockets.
vesker_test(tst_soundserver SOURCES tst_soundserver.cpp soundservers.h formfixture.h testmain.h windowfocus.h xtools.h WM)
target_compile_definitions(tst_soundserver PRIVATE VESKER_PROGRAM="$<TARGET_FILE:vesker>")
add_dependencies(tst_soundserver vesker vesker_sound)

# Only the server's own ALSA routing: no private ALSA set-up of the caller.
set(soundserver_clean_env "ALSA_CONFIG_PATH=unset:" "CANBERRA_DEVICE=unset:")

# PulseAudio through libcanberra-pulse, on an X server with a window manager
# for the program's own window.
set_property(TEST tst_soundserver APPEND PROPERTY ENVIRONMENT
    "VESKER_SOUND_SERVER=pulseaudio" "CANBERRA_DRIVER=pulse")
set_property(TEST tst_soundserver PROPERTY ENVIRONMENT_MODIFICATION ${soundserver_clean_env})

# PulseAudio through ALSA's default device, which the pulseaudio package
# routes to a running server.
add_test(NAME tst_soundserver_alsa COMMAND tst_soundserver
    laterServerIsHeard chimeReachesSink restartBetweenChimes fifoThenRealFile restartsKeepResourcesBounded
    hangingServerKeepsWindowAnswering)
set_tests_properties(tst_soundserver_alsa PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VESKER_SOUND_SERVER=pulseaudio;CANBERRA_DRIVER=alsa"
    ENVIRONMENT_MODIFICATION "${soundserver_clean_env}")

# PipeWire with its PulseAudio service, through libcanberra-pulse.
add_test(NAME tst_soundserver_pipewire COMMAND tst_soundserver
    laterServerIsHeard chimeReachesSink restartBetweenChimes fifoThenRealFile requestMeetsPlayingChime)
set_tests_properties(tst_soundserver_pipewire PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VESKER_SOUND_SERVER=pipewire;CANBERRA_DRIVER=pulse"
    ENVIRONMENT_MODIFICATION "${soundserver_clean_env}")
