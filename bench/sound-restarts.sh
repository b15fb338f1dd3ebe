#!/bin/sh
# Soak: restarts the sound server N times (default 500) with a chime between
# each, through libcanberra-pulse and through ALSA, and prints the process's
# threads, open files and resident memory after the second restart and after
# the last. Needs a build (make build); 500 take about 40 s per driver.
#   bench/sound-restarts.sh [BUILD_DIR] [N]
set -eu
build=${1:-build}
n=${2:-500}
for driver in pulse alsa; do
    echo "== CANBERRA_DRIVER=$driver, $n restarts"
    env -u ALSA_CONFIG_PATH -u CANBERRA_DEVICE QT_QPA_PLATFORM=offscreen VESKER_SOUND_SERVER=pulseaudio \
        CANBERRA_DRIVER=$driver VESKER_SOUND_RESTARTS=$n \
        "$build/bin/tst_soundserver" restartsKeepResourcesBounded 2>&1 | grep -E 'restarts in|PASS|FAIL|Loc:'
done
