#!/bin/sh
# Runs a command on a private Xvfb server, optionally with a window manager,
# and with a private session bus (with-session-bus.sh), as in a desktop session.
#   with-x11.sh [--wm] command [args...]
# Xvfb picks a free display itself (-displayfd), so parallel runs never clash.
set -eu

wm=no
if [ "${1:-}" = "--wm" ]; then
    wm=yes
    shift
fi

tmp=$(mktemp -d)
cleanup() {
    [ -n "${wmpid:-}" ] && kill "$wmpid" 2>/dev/null || true
    [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

# Outside a desktop session there is no XDG_RUNTIME_DIR (root in a console,
# CI): give the run a private one, as a session would have, removed with the
# rest. A usable one that is already set stays.
runtime="${XDG_RUNTIME_DIR:-}"
if [ -z "$runtime" ] || [ ! -d "$runtime" ] || [ ! -O "$runtime" ] || [ ! -w "$runtime" ] \
    || [ "$(stat -c %a "$runtime" | tail -c 3)" != "00" ]; then
    mkdir -m 0700 "$tmp/runtime"
    export XDG_RUNTIME_DIR="$tmp/runtime"
fi

mkfifo "$tmp/fd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/fd" 2>"$tmp/xvfb.log" &
xpid=$!
read -r display <"$tmp/fd"
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

if [ "$wm" = yes ]; then
    openbox --sm-disable >"$tmp/wm.log" 2>&1 &
    wmpid=$!
    # openbox announces itself on the root window once it manages windows.
    i=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        i=$((i + 1))
        [ "$i" -gt 500 ] && { echo "with-x11.sh: openbox did not start" >&2; exit 1; }
        sleep 0.01
    done
fi

"$(dirname "$0")/with-session-bus.sh" "$@"
