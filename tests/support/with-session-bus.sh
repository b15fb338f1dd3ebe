#!/bin/sh
# Runs a command with a private session bus, as a desktop session gives its
# programs one; the bus is ended by its process id afterwards.
#   with-session-bus.sh command [args...]
# The bus starts no services on request, so what happens to be installed on
# the machine (desktop portals, accessibility, ...) plays no part: a call to
# a service nobody runs fails at once, as it does where the service is absent.
set -eu

# Unix socket paths are short (108 bytes): a long TMPDIR is not used.
base=${TMPDIR:-/tmp}
[ "${#base}" -le 40 ] || base=/tmp
tmp=$(mktemp -d "$base/bus.XXXXXX")
cleanup() {
    if [ -n "${buspid:-}" ]; then kill "$buspid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

cat >"$tmp/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

mkfifo "$tmp/address"
dbus-daemon --config-file="$tmp/bus.conf" --nofork --nopidfile --print-address=3 \
    3>"$tmp/address" 2>"$tmp/bus.log" &
buspid=$!
address=""
read -r address <"$tmp/address" || true
if [ -z "$address" ]; then
    echo "with-session-bus.sh: the session bus did not start:" >&2
    cat "$tmp/bus.log" >&2
    exit 1
fi
export DBUS_SESSION_BUS_ADDRESS="$address"

"$@"
