#!/bin/sh
# testsession gives back what the command it runs ended with, gives it the
# session it promises, and leaves nothing behind: a wrapper that lost a
# failure would let every test pass.
#   check-testsession.sh TESTSESSION
set -u
ts=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

"$ts" sh -c 'exit 7'
rc=$?
[ "$rc" -eq 7 ] || fail "a command's exit status 7 came back as $rc"
"$ts" --x11 sh -c 'kill -SEGV $$'
rc=$?
[ "$rc" -eq 139 ] || fail "a command ended by SIGSEGV came back as $rc, not 139"
"$ts" /nonexistent/command 2>/dev/null
rc=$?
[ "$rc" -ne 0 ] || fail "a command that cannot be started came back as success"

# What the command sees; the servers and folders are gone afterwards. The
# servers are testsession's other children, each known by its process id and
# start time (a display number may be taken by another X server meanwhile,
# and a process id may be given to a new process).
env -u XDG_RUNTIME_DIR "$ts" --wm sh -c '
    printf "%s\n" "$DISPLAY" "$XDG_RUNTIME_DIR" "${WAYLAND_DISPLAY-unset}" "$QT_QPA_PLATFORM" >"$0/seen"
    stat -c "%U %a" "$XDG_RUNTIME_DIR" >>"$0/seen"
    for child in $(cat /proc/$PPID/task/*/children); do
        [ "$child" = $$ ] || echo "$child $(cut -d" " -f22 /proc/$child/stat) $(cat /proc/$child/comm)"
    done >"$0/servers"
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || exit 11
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetId >/dev/null || exit 12
' "$tmp"
rc=$?
[ "$rc" -ne 11 ] || fail "no window manager on the X server"
[ "$rc" -ne 12 ] || fail "no session bus answered"
[ "$rc" -eq 0 ] || fail "the session did not start ($rc)"
display=$(sed -n 1p "$tmp/seen")
runtime=$(sed -n 2p "$tmp/seen")
[ "$(sed -n 3,4p "$tmp/seen" | tr '\n' ' ')" = "unset xcb " ] || fail "not an X11 session: $(cat "$tmp/seen")"
[ "$(sed -n 5p "$tmp/seen")" = "$(id -un) 700" ] || fail "runtime folder not private: $(sed -n 5p "$tmp/seen")"
[ ! -e "$runtime" ] || fail "the runtime folder $runtime is left"
grep -q " Xvfb\$" "$tmp/servers" || fail "no X server among testsession's children: $(cat "$tmp/servers")"
while read -r pid started name; do
    [ "$(cut -d' ' -f22 "/proc/$pid/stat" 2>/dev/null)" != "$started" ] || fail "the $name of $display is left"
done <"$tmp/servers"

# A signal that would end it ends the command, and it ends with that.
"$ts" sh -c 'echo $$ >"$0.tmp" && mv "$0.tmp" "$0" && exec sleep 600' "$tmp/pid" &
session=$!
i=0
until [ -s "$tmp/pid" ]; do
    i=$((i + 1))
    [ "$i" -le 600 ] || { kill "$session"; fail "the command did not start"; }
    sleep 0.05
done
kill -TERM "$session"
wait "$session"
rc=$?
[ "$rc" -eq 143 ] || fail "ended by SIGTERM, it came back as $rc, not 143"
! kill -0 "$(cat "$tmp/pid")" 2>/dev/null || fail "the command outlived SIGTERM to testsession"
echo "testsession ok"
