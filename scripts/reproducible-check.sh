#!/bin/sh
# Builds the binary packages of one commit's source package twice with
# Debian's reprotest and compares the .debs (diffoscope shows any
# difference). The second build differs in
# what reprotest varies and this machine can vary: folder, time (faketime),
# time zone, locale, umask, user, HOME, host and domain name, file order
# (disorderfs), kernel name, CPUs, PATH and the environment. Where FUSE is
# for this user only, a third build varies the file order instead of the user.
#   reproducible-check.sh [COMMIT]
# COMMIT defaults to HEAD; uncommitted changes are not part of the check.
# JOBS (default: every core) is the build's parallelism. The builds go to a
# folder of their own below TMPDIR (default /tmp), kept when they differ.
set -eu

say() { echo "reproducible-check: $*"; }
repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
jobs=${JOBS:-$(nproc)}
case "$jobs" in '' | *[!0-9]* | 0*) say "JOBS must be a whole number above 0, not '$jobs'"; exit 2 ;; esac

# The other user builds below this folder, which mktemp makes for its owner
# alone.
work=$(mktemp -d "${TMPDIR:-/tmp}/vesker-reproducible.XXXXXX")
chmod 0755 "$work"
keep=no
cleanup() { [ "$keep" = yes ] || rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 130' INT TERM

# The commit's source package, made by its own script from a clean clone;
# each build takes the package's time from its changelog.
git clone -q --no-hardlinks --no-checkout "$repo" "$work/clone"
git -C "$work/clone" checkout -q "$commit"
"$work/clone/scripts/source-package.sh" "$work/source" >/dev/null

# What this machine lets vary besides the rest.
vary=+all
varied_user=no
if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    # The second build as the system's unprivileged user.
    vary="$vary,user_group.available+=nobody:nogroup,domain_host.use_sudo=1"
    varied_user=yes
    # reprotest runs every sudo as "sudo -h localhost ...", some nested in
    # others, and sudo 1.9 takes a host only for listing (-l). This sudo,
    # first on PATH, leaves the host out and runs the nested ones through
    # itself too.
    real_sudo=$(command -v sudo)
    mkdir "$work/bin"
    cat >"$work/bin/sudo" <<SHIM
#!/bin/sh
if [ "\${1:-}" = -h ] && [ "\${2:-}" = localhost ]; then shift 2; fi
for arg; do
    shift
    if [ "\$arg" = sudo ]; then set -- "\$@" "$work/bin/sudo"; else set -- "\$@" "\$arg"; fi
done
exec "$real_sudo" "\$@"
SHIM
    chmod 0755 "$work/bin/sudo"
    PATH="$work/bin:$PATH"
else
    say "no sudo without a password: the user and the host name are not varied"
    vary="$vary,-user_group,-domain_host"
fi
# fuse_works [COMMAND...]: whether disorderfs mounts, run through COMMAND
# (sudo to another user) or as this user.
fuse_works() {
    probe=$(mktemp -d "$work/fuse.XXXXXX")
    chmod 0777 "$probe"
    works=1
    # shellcheck disable=SC2016 # the inner shell expands them
    if "$@" sh -c 'mkdir "$1/a" "$1/b" && disorderfs -q "$1/a" "$1/b"' - "$probe" 2>/dev/null; then
        "$@" fusermount -u "$probe/b"
        works=0
    fi
    rm -rf "$probe"
    return "$works"
}
# disorderfs runs as the user who builds. Where only this user may use FUSE
# (/dev/fuse mode 0600), a third build varies the file order as this user.
extra=""
if [ "$varied_user" = yes ] && fuse_works sudo -n -u nobody; then
    :
elif fuse_works; then
    if [ "$varied_user" = yes ]; then
        say "only $(id -un) may use FUSE here: a third build varies the file order, as $(id -un)"
        vary="$vary,-fileordering"
        extra="+fileordering,-user_group"
    fi
else
    say "disorderfs cannot mount here (no FUSE): the file order is not varied"
    vary="$vary,-fileordering"
fi

say "commit $(git -C "$work/clone" log -1 --format='%h %s'), $(cd "$work/source" && ls ./*.dsc)"
# The build command runs in a cleared environment that reprotest fills; the
# calling make's flags stay out of it. The tests are left out of these
# builds (nocheck): they are the same with or without them. dpkg-deb's
# temporary files go below the build's own folder, which the other user owns.
# The first build on half the CPUs, the second on more.
half=$(($(nproc) / 2))
[ "$half" -ge 1 ] || half=1
status=0
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL TMPDIR="$work" \
    reprotest --verbosity 1 --store-dir "$work/results" --min-cpus "$half" --vary "$vary" \
    ${extra:+--extra-build "$extra"} \
    -s "$work/source" \
    "mkdir .tmp && export TMPDIR=\"\$PWD/.tmp\" && cd vesker-timer-*/ \
        && DEB_BUILD_OPTIONS='nocheck parallel=$jobs' dpkg-buildpackage -b -us -uc" \
    '*.deb' || status=$?
if [ "$status" -ne 0 ]; then
    keep=yes
    say "the packages differ (or a build failed); diffoscope's report and the packages: $work/results"
    exit 1
fi
say "every build gave the same package"
