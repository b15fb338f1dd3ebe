#!/bin/sh
# Checks the Debian packages that dpkg-buildpackage made from the source
# package: what the .deb holds and what it depends on, then as Debian does:
# lintian on the source and the binary package, the hardening of the
# packaged binary, the manual page, changelogs and copyright.
#   package.sh DIR SOURCE_DIR
# DIR holds the .dsc and the .deb; SOURCE_DIR is the checkout they come from.
set -eu
dir=$1
source=$2
id=org.vesker.VeskerTimer
soundname=${VESKER_TEST_SOUND:-tada.wav}

fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT INT TERM

changelog=$source/debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
upstream=${version%-*}
project=$(sed -n 's/^project(VeskerTimer VERSION \([^ ]*\)$/\1/p' "$source/CMakeLists.txt")
[ "$upstream" = "$project" ] || fail "debian/changelog's version $version is not the project's $project"
deb=$dir/vesker-timer_${version}_$(dpkg --print-architecture).deb
dsc=$dir/vesker-timer_$version.dsc
[ -f "$deb" ] || { ls "$dir" >&2; fail "no $(basename "$deb")"; }
[ -f "$dsc" ] || { ls "$dir" >&2; fail "no $(basename "$dsc")"; }

dpkg-deb -I "$deb"

dpkg-deb -c "$deb" | awk '{print $NF}' >"$out/contents"
missing=""
for f in ./usr/bin/vesker \
         ./usr/share/vesker/sounds/$soundname \
         ./usr/share/man/man1/vesker.1.gz \
         ./usr/share/doc/vesker-timer/changelog.gz \
         ./usr/share/doc/vesker-timer/changelog.Debian.gz \
         ./usr/share/doc/vesker-timer/copyright \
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

# Depends as package names, without version constraints, alternatives each
# on a line of their own.
field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep -v '^$' >"$out/depends"
# What the program loads without linking to it: named by the package itself.
for pkg in qt6-qpa-plugins sound-theme-freedesktop fonts-liberation2; do
    grep -qxF "$pkg" "$out/depends" || fail "Depends lacks $pkg: $(field Depends)"
done
[ -z "$missing" ] || fail "the package lacks:$missing"

# Every time the package holds is the changelog's (SOURCE_DATE_EPOCH, which
# dpkg-buildpackage takes from it), whoever builds it and whenever: the ar
# members carry it, no tar entry is newer, and each entry is root's.
epoch=$(dpkg-parsechangelog -l "$changelog" -S Timestamp)
# The ar header: name (16 bytes), then the time (12), size at byte 48.
perl -e 'open(my $f, "<", $ARGV[0]) or die; binmode $f; read($f, my $magic, 8);
         while (read($f, my $h, 60) == 60) {
             my ($name, $time, $size) = (substr($h, 0, 16), substr($h, 16, 12), substr($h, 48, 10));
             $name =~ s/\s+$//; printf "%s %d\n", $name, $time; seek($f, $size + $size % 2, 1);
         }' "$deb" >"$out/members"
cut -d' ' -f1 "$out/members" | tr '\n' ' ' >"$out/names"
grep -qxE 'debian-binary control\.tar\.[a-z]+ data\.tar\.[a-z]+ ' "$out/names" \
    || fail "ar members: $(cat "$out/members")"
awk -v t="$epoch" '$2 != t' "$out/members" >"$out/wrong"
[ ! -s "$out/wrong" ] || fail "ar members not dated $epoch: $(cat "$out/wrong")"
for member in $(cat "$out/names"); do
    [ "$member" != debian-binary ] || continue
    # tar tells the compression from the file's first bytes.
    ar p "$deb" "$member" >"$out/$member"
    tar -t --numeric-owner --full-time -v -f "$out/$member" >"$out/entries" \
        || fail "tar cannot list $member"
    awk '$2 != "0/0"' "$out/entries" >"$out/wrong"
    [ ! -s "$out/wrong" ] || fail "$member entries not root's: $(head -n 5 "$out/wrong")"
done
# tar prints local times; the entries' own seconds are compared instead.
dpkg-deb --fsys-tarfile "$deb" | perl -e '
    binmode STDIN; my $bad = 0;
    while (read(STDIN, my $h, 512) == 512) {
        last if $h =~ /^\0*$/;
        my $name = unpack("Z100", $h); my $size = oct(unpack("x124 Z12", $h));
        my $mtime = oct(unpack("x136 Z12", $h));
        if ($mtime > $ARGV[0]) { print "$name $mtime\n"; $bad = 1 }
        my $skip = ($size + 511) & ~511; read(STDIN, my $d, $skip) if $skip;
    }
    exit $bad' "$epoch" >"$out/wrong" || fail "entries newer than $epoch: $(head -n 5 "$out/wrong")"

dpkg-deb -x "$deb" "$out/root"
root=$out/root
doc=$root/usr/share/doc/vesker-timer

# Every library the program links to: the package that holds it on this
# system (whatever the release calls it, libasound2 or libasound2t64) is a
# dependency. Libraries the program must link to are among them.
# Its direct needs, each with the path the loader finds it at.
ldd "$root/usr/bin/vesker" >"$out/ldd" || fail "ldd on the packaged binary"
readelf -d "$root/usr/bin/vesker" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >"$out/needed"
sed -n 's/^[[:space:]]*\([^ ]*\) => \(\/[^ ]*\) .*/\1 \2/p' "$out/ldd" \
    | awk 'NR == FNR { needed[$1] = 1; next } $1 in needed' "$out/needed" - >"$out/libraries"
[ "$(wc -l <"$out/libraries")" -eq "$(wc -l <"$out/needed")" ] \
    || fail "not every library the program needs is found: $(cat "$out/ldd")"
for soname in libQt6Widgets.so.6 libQt6Gui.so.6 libQt6Core.so.6 libxcb.so.1; do
    grep -q "^$soname " "$out/libraries" || fail "the program does not link to $soname: $(cat "$out/ldd")"
done
# The sound libraries are opened at the first sound, by soname, from where
# the loader's cache has them (ldconfig is outside a plain user's PATH).
for soname in libcanberra.so.0 libasound.so.2; do
    path=$(/sbin/ldconfig -p | awk -v s="$soname" '$1 == s { print $NF; exit }')
    [ -n "$path" ] || fail "the loader does not find $soname"
    echo "$soname $path" >>"$out/libraries"
done
while read -r soname path; do
    real=$(readlink -f "$path")
    # With /usr merged, dpkg knows a library by either of its two paths.
    pkg=$({ dpkg -S "$path" || dpkg -S "$real" || dpkg -S "${real#/usr}" || dpkg -S "/usr$real"; } 2>/dev/null \
          | head -n 1 | sed 's/:.*//')
    [ -n "$pkg" ] || fail "no package holds $soname ($path)"
    grep -qxF "$pkg" "$out/depends" || fail "Depends lacks $pkg, which holds $soname: $(field Depends)"
done <"$out/libraries"

# lintian on the source and the binary package, pedantic notes and infos
# included: no tag at all. Each tag that stays is overridden, with its
# reason, in debian/. As root it warns about running as root; that line says
# nothing about the package.
lintian_rc=0
lintian --no-cfg --pedantic --display-info --fail-on none "$dsc" "$deb" >"$out/lintian" 2>&1 || lintian_rc=$?
grep -v '^running with root privileges is not recommended!$' "$out/lintian" >"$out/all-tags" || true
# The few tags that hang on which release's lintian judges are named, with
# their reason, and not counted (lintian-by-release).
grep -v '^#' "$(dirname "$0")/lintian-by-release" | grep . >"$out/by-release"
awk -F'\t' 'NR == FNR { reason[$1] = $2; next }
     { tag = $0; sub(/^[A-Z]: [^:]*: /, "", tag); sub(/ .*/, "", tag) }
     tag in reason { print "  " $0 " (" reason[tag] ")" > "/dev/stderr"; next } { print }' \
    "$out/by-release" "$out/all-tags" >"$out/tags" 2>"$out/release-tags"
if [ -s "$out/release-tags" ]; then
    echo "lintian, tags this release's lintian gives and Debian 12's tools need:"; cat "$out/release-tags"
fi
if [ -s "$out/tags" ]; then
    echo "lintian:"; sed 's/^/  /' "$out/tags"
else
    echo "lintian: no tags"
fi
[ "$lintian_rc" -eq 0 ] || fail "lintian exited with $lintian_rc"
[ ! -s "$out/tags" ] || fail "lintian reports tags (above)"

# Hardening of the binary as packaged (stripped). Control-flow protection
# needs every object linked in to carry it; where the C library's own start
# files do not (Debian 12), the binary can never be marked, so hardening-check
# leaves that out and the program's code is checked for the IBT landing pads
# -fcf-protection puts in: more of them than the compiler's start files bring.
bin=$root/usr/bin/vesker
cc=${CXX:-c++}
if [ "${VESKER_HARDENED:-1}" = 1 ]; then
    hc_skip=""
    if [ "$(uname -m)" = x86_64 ] \
       && ! readelf -n "$("$cc" -print-file-name=Scrt1.o)" | grep -q 'x86 feature: IBT, SHSTK'; then
        hc_skip=--nocfprotection
        pads() { objdump -d --no-show-raw-insn "$@" | grep -c endbr64 || true; }
        own=$(pads "$bin")
        start=$(pads "$("$cc" -print-file-name=crtbeginS.o)" "$("$cc" -print-file-name=crtendS.o)")
        echo "endbr64 in the program: $own (in the start files: $start)"
        [ "$own" -gt "$start" ] || fail "the program's code is not built with -fcf-protection"
    fi
    # Branch protection is an arm64 feature; newer hardening-check asks for it
    # on every architecture.
    if [ "$(dpkg --print-architecture)" != arm64 ] \
       && hardening-check --help 2>&1 | grep -q -- '--nobranchprotection'; then
        hc_skip="$hc_skip --nobranchprotection"
    fi
    # shellcheck disable=SC2086
    hardening-check $hc_skip "$bin" || fail "hardening-check on the packaged binary"
else
    echo "hardening not checked: this build type is not hardened"
fi

# The Debian changelog is debian/changelog; the upstream one is the
# project's, for its version.
head=$(gzip -dc "$doc/changelog.Debian.gz" | head -n 1)
[ "$head" = "vesker-timer ($version) unstable; urgency=medium" ] || fail "changelog.Debian starts: $head"
head=$(gzip -dc "$doc/changelog.gz" | head -n 1)
[ "$head" = "vesker-timer ($upstream) unstable; urgency=medium" ] || fail "changelog starts: $head"

# The copyright file is machine-readable and its licence text is LICENSE's.
[ "$(head -n 1 "$doc/copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
    || fail "copyright: not in the machine-readable format"
# The stand-alone licence paragraph: it begins with the License: line.
awk 'body && !/^ / { exit } body { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
     /^License: Expat$/ && previous == "" { body = 1 } { previous = $0 }' \
    "$doc/copyright" >"$out/expat"
sed -n '/^Permission/,$p' "$source/LICENSE" >"$out/license"
[ -s "$out/expat" ] && cmp -s "$out/expat" "$out/license" \
    || fail "copyright: the Expat text differs from LICENSE"

# The manual page renders without a warning, in the order of a manual page,
# and names the sound file where the package puts it.
page=$root/usr/share/man/man1/vesker.1.gz
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$out/man" 2>"$out/man.err" \
    || { cat "$out/man.err" >&2; fail "man -l"; }
[ ! -s "$out/man.err" ] || { cat "$out/man.err" >&2; fail "man warns about the page"; }
mandoc -T lint -W style "$page" >&2 || fail "mandoc -T lint"
grep -E '^[A-Z][A-Z ]+$' "$out/man" | tr '\n' '|' >"$out/sections"
sections="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|ENVIRONMENT|FILES|SEE ALSO|"
[ "$(cat "$out/sections")" = "$sections" ] || fail "man page sections: $(cat "$out/sections")"
grep -q '^ *vesker - ' "$out/man" || fail "man page: no NAME line for vesker"
grep -qF "/usr/share/vesker/sounds/$soundname" "$out/man" || fail "man page: no sound file"
[ -f "$root/usr/share/vesker/sounds/$soundname" ] || fail "the sound the page names is not packaged"

echo "package ok: $(basename "$deb")"
