#!/bin/sh
# Takes a PNG of the real program window on a private X server with a window
# manager:  scripts/screenshot.sh BUILD_DIR OUT.png [--chooser]
set -eu
build=$1
out=$2
here=$(cd "$(dirname "$0")/.." && pwd)
exec "$here/tests/support/with-x11.sh" --wm sh -c '
    "$0/bin/vesker" &
    pid=$!
    # The program'\''s own window once it is shown, looked for by its process:
    # a search that walks every window dies when another one goes meanwhile,
    # so it is asked again, for up to 20 seconds.
    wid=
    tries=0
    while [ -z "$wid" ]; do
        wid=$(xdotool search --all --onlyvisible --pid "$pid" --name "^Vesk Timer\$" 2>/dev/null | head -n1) || true
        [ -n "$wid" ] && break
        tries=$((tries + 1))
        if [ "$tries" -ge 400 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "screenshot.sh: no visible window of the program" >&2
            kill "$pid" 2>/dev/null || true
            exit 1
        fi
        sleep 0.05
    done
    if [ "$2" = "--chooser" ]; then
        xdotool mousemove --window "$wid" 140 24 click 1
    fi
    # The first frame is drawn after the map; let the X server settle.
    xdotool sleep 0.5
    import -window "$wid" -frame "$1"
    kill "$pid"
' "$build" "$out" "${3:-}"
