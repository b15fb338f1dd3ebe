#!/bin/sh
# Builds the Debian package into a temporary directory and checks what it
# holds and what it depends on.
#   package.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
id=org.vesker.VeskerTimer

fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT INT TERM
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 \
    || { cat "$out/cpack.log" >&2; fail "cpack"; }

deb=$out/vesker-timer_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$out" >&2; fail "no $(basename "$deb")"; }

dpkg-deb -I "$deb"

dpkg-deb -c "$deb" | awk '{print $NF}' >"$out/contents"
missing=""
for f in ./usr/bin/vesker \
         ./usr/share/vesker/sounds/tada.wav \
         ./usr/share/applications/$id.desktop \
         ./usr/share/metainfo/$id.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/$id.svg; do
    grep -qxF "$f" "$out/contents" || missing="$missing $f"
done
for size in 16 22 24 32 48 64 128 256; do
    f=./usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    grep -qxF "$f" "$out/contents" || missing="$missing $f"
done
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vesker-timer ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Depends as package names, without version constraints.
field Depends | tr ',' '\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep -v '^$' >"$out/depends"
for pkg in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libcanberra0 libasound2 \
           libxcb1 sound-theme-freedesktop fonts-liberation2; do
    grep -qxF "$pkg" "$out/depends" || fail "Depends lacks $pkg: $(field Depends)"
done
[ -z "$missing" ] || fail "the package lacks:$missing"
echo "package ok: $(basename "$deb")"
