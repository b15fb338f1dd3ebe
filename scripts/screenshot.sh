#!/bin/sh
# Takes a PNG of the real program window on a private X server with a window
# manager:  scripts/screenshot.sh BUILD_DIR OUT.png [--chooser]
set -eu
build=$1
out=$2
here=$(cd "$(dirname "$0")/.." && pwd)
exec "$build/bin/testsession" --wm sh -c '
    "$0/bin/vesker" &
    pid=$!
    wid=$("$2/tests/support/find-window.sh" "$pid" "Vesk Timer") || {
        echo "screenshot.sh: no visible window of the program" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    }
    if [ "$3" = "--chooser" ]; then
        xdotool mousemove --window "$wid" 140 24 click 1
    fi
    # The first frame is drawn after the map; let the X server settle.
    xdotool sleep 0.5
    import -window "$wid" -frame "$1"
    kill "$pid"
' "$build" "$out" "$here" "${3:-}"
