#!/bin/sh
# Installs the Debian packages that a purpose needs, only those missing.
#   install-deps.sh run|test|bench|package|reproducible|format
set -eu

# One group a line; each purpose below takes the groups it needs.
build="cmake ninja-build g++ pkgconf qt6-base-dev libcanberra-dev libasound2-dev libxcb1-dev librsvg2-bin libwayland-dev wayland-protocols qt6-base-private-dev"
# What the package depends on and recommends: the chime through PulseAudio
# and PipeWire servers, and a window in sessions with Wayland alone.
run="libcanberra0 sound-theme-freedesktop fonts-liberation2 fonts-dejavu-core qt6-qpa-plugins libcanberra-pulse qt6-wayland"
# The X tests run with a private session bus, as a desktop session has one.
x11="xvfb xauth x11-utils x11-apps xdotool openbox imagemagick dbus-daemon"
meta="desktop-file-utils appstream dpkg-dev file"
# Real sound servers the tests start on private sockets.
sound="pulseaudio pulseaudio-utils pipewire wireplumber pipewire-pulse libcanberra-pulse dbus-daemon"
# Wayland compositors and the Qt Wayland plugin for the window-system tests.
wayland="qt6-wayland weston sway wtype x11-xserver-utils"
# Real GNOME (mutter, gsd-xsettings) and KDE (KWin) compositors with XWayland.
desktops="mutter gnome-settings-daemon kwin-wayland kwin-style-breeze xwayland libglib2.0-bin"
# Debian's own package checks.
debcheck="lintian devscripts man-db mandoc"
# The source package and the .deb built from it by Debian's tools.
debbuild="debhelper build-essential dpkg-dev"
# Two builds of the package, the second varied (user through sudo, file order
# through disorderfs, time through faketime, an Estonian locale), compared.
reprotest="reprotest diffoscope-minimal xxd faketime disorderfs sudo locales-all git"

case "${1:-}" in
    run) want="$build $run" ;;
    test) want="$build $run $x11 $meta $sound $wayland $desktops $debcheck" ;;
    bench) want="$build $run $x11 $meta $sound python3 libx11-dev valgrind qt6-wayland weston sway kwin-wayland" ;;
    package) want="$build $run $x11 $meta $debcheck $debbuild" ;;
    reproducible) want="$build $run $x11 $meta $debcheck $debbuild $reprotest" ;;
    format) want="clang-format" ;;
    *) echo "usage: $0 run|test|bench|package|reproducible|format" >&2; exit 2 ;;
esac

missing=""
for pkg in $want; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing="$missing $pkg"
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing:$missing"
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
# Set behind sudo: sudo resets the environment it was given.
# shellcheck disable=SC2086
$sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing
