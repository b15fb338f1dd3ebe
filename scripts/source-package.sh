#!/bin/sh
# Makes the Debian source package: the upstream tarball (the project's files
# without debian/), then dpkg-source's .dsc and debian.tar.xz, and leaves
# the source unpacked beside them for dpkg-buildpackage.
#   source-package.sh OUTDIR [COMMIT]
# Without COMMIT: the tracked files as they are now, uncommitted changes
# included (files git does not track are not part of it).
set -eu
say() { echo "source-package: $*"; }
[ $# -ge 1 ] || { echo "usage: $0 OUTDIR [COMMIT]" >&2; exit 2; }
repo=$(cd "$(dirname "$0")/.." && pwd)
out=$1
if [ $# -ge 2 ]; then
    tree=$(git -C "$repo" rev-parse --verify "$2^{commit}")
else
    # A commit of the working tree that touches neither it nor the stash.
    # The index is refreshed first: where its file times are stale (a fresh
    # clone handed to another owner), stash create fails without a word.
    git -C "$repo" update-index -q --refresh >/dev/null || true
    tree=$(git -C "$repo" stash create) || { say "git stash create failed"; exit 1; }
    [ -n "$tree" ] || tree=$(git -C "$repo" rev-parse --verify HEAD)
fi

version=$(git -C "$repo" show "$tree:debian/changelog" | sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p')
upstream=${version%-*}
case "$upstream" in '' | *[!0-9.]*) say "no upstream version in debian/changelog: '$version'"; exit 1 ;; esac
name=vesker-timer
dir=$out/$name-$upstream

mkdir -p "$out"
rm -rf "$dir" "$out/${name}_$upstream.orig.tar.xz" "$out/${name}_$version".*
# git archive dates every entry with the commit's time; one xz thread makes
# the same bytes on every machine.
git -C "$repo" archive --format=tar --prefix="$name-$upstream/" "$tree" -- . ':(exclude)debian' \
    | xz -T1 -6 >"$out/${name}_$upstream.orig.tar.xz"
mkdir "$dir"
tar -xJf "$out/${name}_$upstream.orig.tar.xz" -C "$out"
git -C "$repo" archive --format=tar "$tree" debian | tar -x -C "$dir"
(cd "$out" && dpkg-source --build "$name-$upstream") >"$out/dpkg-source.log" 2>&1 \
    || { cat "$out/dpkg-source.log" >&2; say "dpkg-source failed"; exit 1; }
say "$out/${name}_$version.dsc"
