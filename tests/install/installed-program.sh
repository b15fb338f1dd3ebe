#!/bin/sh
# Installs the build into a fresh prefix and starts the installed program on
# the X server given by DISPLAY (run under testsession --wm). The caption
# and the sound's name come from the suite's environment.
#   installed-program.sh BUILD_DIR
set -eu
build=$1
caption=${VESKER_TEST_CAPTION:?the window caption the program should show}
soundname=${VESKER_TEST_SOUND:?the file name of the end-of-set sound}
id=org.vesker.VeskerTimer
support=$(cd "$(dirname "$0")/../support" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$prefix"' EXIT INT TERM
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/vesker \
         share/applications/$id.desktop \
         share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
for size in 16 22 24 32 48 64 128 256; do
    f=share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -e "$prefix/$f" ] || fail "not installed: $f"
    file "$prefix/$f" | grep -q "PNG image data, $size x $size," || fail "$f is not a $size px PNG"
done

# The program looks for its data beside its own executable; nothing may point
# back into the build tree.
# (A sanitizer build records its source file names, so it is not checked.)
builddir=$(cd "$build" && pwd -P)
if [ -z "${VESKER_SANITIZED:-}" ] && readelf -p .rodata "$prefix/bin/vesker" | grep -qF "$builddir"; then
    fail "bin/vesker has the build directory $builddir in its data"
fi
if readelf -d "$prefix/bin/vesker" | grep -E 'RPATH|RUNPATH' | grep -qF "$builddir"; then
    fail "bin/vesker has a run path into the build directory"
fi

# The installed tree as a software centre sees it: metadata, desktop entry
# and icon belong together.
"$(dirname "$0")/validate-metainfo.sh" validate-tree "$prefix" || fail "appstreamcli validate-tree"

wmclass=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/$id.desktop")
[ -n "$wmclass" ] || fail "the desktop entry names no StartupWMClass"

cd /
"$prefix/bin/vesker" &
pid=$!
wid=$("$support/find-window.sh" "$pid" "$caption" 30) || fail "no window titled \"$caption\" appeared"

# The first window loads only what it shows: no image plugin for the icon,
# which is read as PNG, and no sound library before the first sound.
unneeded=$(grep -o -E '/[^ ]*(/imageformats/|/libcanberra|/libasound)[^ ]*' "/proc/$pid/maps" | sort -u | tr '\n' ' ') || true
[ -z "$unneeded" ] || fail "loaded for the first window: $unneeded"

name=$(xprop -id "$wid" _NET_WM_NAME)
[ "$name" = "_NET_WM_NAME(UTF8_STRING) = \"$caption\"" ] || fail "window title: $name"

class=$(xprop -id "$wid" WM_CLASS)
echo "$class"
echo "$class" | grep -q "^WM_CLASS(STRING) = \"[^\"]*\", \"$wmclass\"\$" \
    || fail "WM_CLASS class is not \"$wmclass\" (StartupWMClass): $class"

icon=$(xprop -len 1000000 -id "$wid" _NET_WM_ICON)
for size in 16 22 24 32 48 64; do
    echo "$icon" | grep -q "Icon ($size x $size)" || fail "_NET_WM_ICON has no $size px picture"
done

# Checked last so that a missing sound does not hide the window checks.
sound=share/vesker/sounds/$soundname
[ -f "$prefix/$sound" ] || fail "the end-of-set sound is not installed: $prefix/$sound is missing"
file "$prefix/$sound" | grep -q "WAVE audio" || fail "$sound is not a WAV file"
echo "installed program ok"
