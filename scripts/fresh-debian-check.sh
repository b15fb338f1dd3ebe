#!/bin/sh
# shellcheck disable=SC2317 # the cleanup functions run from traps
# Tries the set-up the way a newcomer meets it: a minimal Debian with only git
# and make added (and sudo for a plain user), the project cloned into the
# user's home, `make test` and then `make run` run there, then `make package`
# and `make reproducible-check`. Then as Debian builds it: the commit's source
# package built by dpkg-buildpackage as a plain user on a second fresh system
# with only its Build-Depends added; that package installed with apt on a
# third, its program started there, then its autopkgtest (null runner) and
# the package test with lintian run on it.
#   fresh-debian-check.sh [--suite bookworm|trixie|forky] [--user root|plain]
#       [--lang LANG] [--keep] [--verbose] [--variant minbase|apt]
#       [--mirror URI] [--debian-only] [COMMIT]
# --user plain: a new user with sudo, its clone in /home/newcomer (mode 0700).
# --lang: the LANG of the shell (default: unset, as a bare root shell has).
# COMMIT defaults to HEAD of this checkout; uncommitted changes are not part
# of the check. --debian-only leaves out the first system (the newcomer's
# commands). Needs root (mmdebstrap, chroot, mounts). The root file systems
# are made from the Debian archive this machine's apt sources point at (or
# the one --mirror names, when they name none), each
# run in a folder of its own (several runs can go at once), and removed at
# the end unless --keep is given; the logs stay and their folder is printed.
# Where that archive's Release file for the release is past its Valid-Until
# date (an archive copy that is not refreshed), the new systems' apt is told
# to accept it; this machine's apt and the project's files are not.
set -eu

keep=no
verbose=no
variant=minbase
suite=bookworm
user=root
lang=""
commit=HEAD
mirror=""
debian_only=no
usage="usage: $0 [--suite bookworm|trixie|forky] [--user root|plain] [--lang LANG] [--keep] [--verbose] [--variant minbase|apt] [--mirror URI] [--debian-only] [COMMIT]"
while [ $# -gt 0 ]; do
    case "$1" in
        --keep) keep=yes ;;
        --verbose) verbose=yes ;;
        --variant) variant="$2"; shift ;;
        --suite) suite="$2"; shift ;;
        --user) user="$2"; shift ;;
        --lang) lang="$2"; shift ;;
        --mirror) mirror="$2"; shift ;;
        --debian-only) debian_only=yes ;;
        --inside) inside="$2"; shift ;;
        -h | --help) echo "$usage"; exit 0 ;;
        -*) echo "$usage" >&2; exit 2 ;;
        *) commit="$1" ;;
    esac
    shift
done
case "$user" in root | plain) ;; *) echo "$usage" >&2; exit 2 ;; esac
# The builds' parallelism: JOBS, else every core.
jobs=${JOBS:-$(nproc)}
case "$jobs" in '' | *[!0-9]* | 0*) echo "JOBS must be a whole number above 0, not '$jobs'" >&2; exit 2 ;; esac

say() { echo "fresh-check[$suite/$user]: $*"; }
die() { echo "fresh-check[$suite/$user]: $*" >&2; exit 1; }
now() { date +%s; }

newcomer=newcomer
if [ "$user" = root ]; then home=/root; else home=/home/$newcomer; fi

# --- Inside a private mount namespace: mount, run, unmount. ------------------
# Every mount made here belongs to this namespace alone, so none can show up
# on the host or outlive the check, whatever happens.
if [ -n "${inside:-}" ]; then
    root="$FRESH_ROOT"
    log="$FRESH_LOG"
    dsc="${FRESH_DSC:-}"
    jobs="$FRESH_JOBS"
    mounted=""
    xpid=""
    runpid=""

    # Processes still running with the root file system as their root.
    chrooted() {
        for p in /proc/[0-9]*; do
            [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && echo "${p#/proc/}"
        done
        return 0
    }

    cleanup() {
        status=$?
        if [ -n "$runpid" ]; then kill "$runpid" 2>/dev/null || true; fi
        if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null || true; fi
        wait 2>/dev/null || true
        left=$(chrooted)
        if [ -n "$left" ]; then
            say "processes left in the root file system, ended by pid:" "$left"
            for p in $left; do
                echo "  $p: $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)"
                kill -KILL "$p" 2>/dev/null || true
            done
        fi
        # Newest mount first.
        for m in $mounted; do
            umount "$m" 2>/dev/null || umount -l "$m" || say "could not unmount $m"
        done
        exit "$status"
    }
    trap cleanup EXIT
    trap 'exit 130' INT TERM

    mountit() { # mountit TARGET mount-args...
        target="$root$1"
        shift
        mkdir -p "$target"
        mount "$@" "$target"
        mounted="$target $mounted"
    }
    mountit /proc -t proc proc
    mountit /sys -t sysfs sysfs
    mountit /dev --bind /dev
    mountit /dev/pts --bind /dev/pts
    mountit /dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs

    # A login shell's environment on a fresh machine: no session, so no
    # XDG_RUNTIME_DIR, and no locale unless one is asked for.
    if [ "$user" = root ]; then
        base_env="HOME=/root USER=root LOGNAME=root"
        as_user=""
    else
        uid=$(chroot "$root" id -u "$newcomer")
        groups=$(chroot "$root" id -G "$newcomer" | tr ' ' ,)
        base_env="HOME=$home USER=$newcomer LOGNAME=$newcomer"
        as_user="--userspec=$uid:$uid --groups=$groups"
    fi
    base_env="$base_env SHELL=/bin/sh PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
    [ -z "$lang" ] || base_env="$base_env LANG=$lang"
    # shellcheck disable=SC2086
    inchroot() { chroot $as_user "$root" /usr/bin/env -i $base_env "$@"; }

    # step NAME COMMAND: runs a shell command as the user in the home folder,
    # logged to NAME.log, its time and status to the times file.
    step() {
        name="$1"
        say "$name (log: $log/$name.log)"
        t0=$(now)
        step_status=0
        if [ "$verbose" = yes ]; then
            { inchroot sh -c "cd $home && $2" 2>&1; echo "$?" >"$log/$name.status"; } \
                | tee "$log/$name.log"
            step_status=$(cat "$log/$name.status")
        else
            inchroot sh -c "cd $home && $2" >"$log/$name.log" 2>&1 || step_status=$?
        fi
        t1=$(now)
        echo "$name: $((t1 - t0)) s, exit $step_status" >>"$log/times"
        say "$name ended with $step_status after $((t1 - t0)) s"
        left=$(chrooted)
        [ -z "$left" ] || say "$name left processes running:" "$left"
        if [ "$step_status" -ne 0 ]; then
            say "last lines of the log:"
            tail -n 40 "$log/$name.log" | sed 's/^/  /'
        fi
        return "$step_status"
    }

    # window NAME PROGRAM COMMAND: runs COMMAND as the user on an Xvfb inside
    # the root file system until PROGRAM's "Vesk Timer" window shows, then
    # ends PROGRAM by its process id.
    window() {
        name="$1"
        program="$2"
        say "$name (log: $log/$name.log)"
        t0=$(now)
        rm -f "$root/tmp/fresh-check-display"
        mkfifo "$root/tmp/fresh-check-display"
        # shellcheck disable=SC2086
        chroot "$root" /usr/bin/env -i $base_env Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
            -ac 3>"$root/tmp/fresh-check-display" >"$log/$name-xvfb.log" 2>&1 &
        xpid=$!
        display=""
        read -r display <"$root/tmp/fresh-check-display" || true
        rm -f "$root/tmp/fresh-check-display"
        window_status=1
        if [ -z "$display" ]; then
            say "no Xvfb in the root file system:"
            sed 's/^/  /' "$log/$name-xvfb.log"
        else
            # A process group of its own, so the program is told apart from
            # any other copy running on this machine.
            # shellcheck disable=SC2086
            setsid chroot $as_user "$root" /usr/bin/env -i $base_env DISPLAY=":$display" \
                sh -c "cd $home && $3" >"$log/$name.log" 2>&1 &
            runpid=$!
        fi
        i=0
        while [ -n "$runpid" ] && kill -0 "$runpid" 2>/dev/null && [ "$i" -lt 3000 ]; do
            if inchroot xwininfo -display ":$display" -name "Vesk Timer" >/dev/null 2>&1; then
                t1=$(now)
                vpid=""
                for p in /proc/[0-9]*; do
                    [ "$(readlink "$p/exe" 2>/dev/null)" = "$root$program" ] || continue
                    # The process group is field 5 of stat, after the command in parentheses.
                    [ "$(sed 's/.*) //' "$p/stat" | cut -d' ' -f3)" = "$runpid" ] && vpid="${p#/proc/}"
                done
                [ -n "$vpid" ] || { say "the window is there but no $program process"; break; }
                say "window \"Vesk Timer\" seen after $((t1 - t0)) s; ending the program, pid $vpid"
                kill "$vpid"
                wait "$runpid" 2>/dev/null || true
                runpid=""
                kill -0 "$vpid" 2>/dev/null && say "pid $vpid still runs" || window_status=0
                break
            fi
            i=$((i + 1))
            sleep 0.2
        done
        t1=$(now)
        if [ "$window_status" -ne 0 ] && [ -n "$display" ]; then
            say "$name: no window within $((t1 - t0)) s; its output:"
            tail -n 40 "$log/$name.log" | sed 's/^/  /'
        fi
        echo "$name: $((t1 - t0)) s to the window, exit $window_status" >>"$log/times"
        kill "$xpid" 2>/dev/null || true
        wait "$xpid" 2>/dev/null || true
        xpid=""
        return "$window_status"
    }
    status=0
    if [ "$inside" = build ]; then
        test_status=0
        step make-test "cd vesker && make test JOBS=$jobs" || test_status=$?
        # The plain build's run comes first, then the sanitizer build's.
        say "ctest summaries:"
        grep -E 'tests passed|tests failed out of|Total Test time|^[[:space:]]+[0-9]+ - ' "$log/make-test.log" \
            | awk '/tests passed|tests failed out of/ { run = run ? "sanitizer" : "plain" } { print "  " run ": " $0 }' \
            || true
        [ "$test_status" -eq 0 ] || status=1
        window make-run "$home/vesker/build/bin/vesker" "make -C vesker run JOBS=$jobs" || status=1
        step make-package "cd vesker && make package JOBS=$jobs" || status=1
        # The commit's package built twice more, varied, and compared.
        step make-reproducible-check "cd vesker && make reproducible-check JOBS=$jobs" || status=1
    elif [ "$inside" = debbuild ]; then
        # Debian's way: the source package's Build-Depends added by root,
        # then the build as the plain user, its tests included.
        user_side=$as_user
        as_user=""
        step build-deps "apt-get update -qq && env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq ./src/$dsc" \
            || status=1
        as_user=$user_side
        if [ "$status" -eq 0 ]; then
            step dpkg-buildpackage "cd src && dpkg-source -x $dsc build && cd build \
                && DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -b -us -uc" || status=1
            say "ctest summary at build time:"
            grep -E 'tests passed|tests failed out of|^[[:space:]]+[0-9]+ - ' "$log/dpkg-buildpackage.log" \
                | sed 's/^/  /' || true
        fi
        # The package test and lintian on what was built, with this
        # release's tools, added once the build is done.
        if [ "$status" -eq 0 ]; then
            as_user=""
            step check-tools "env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
                lintian devscripts man-db mandoc file" || status=1
            as_user=$user_side
            step package-test "src/build/tests/install/package.sh src src/build" || status=1
        fi
    else
        # The package installed as the README says, then its program.
        sudo=""
        tester=""
        # The autopkgtest's tests run as the user the check is for.
        [ "$user" = root ] || { sudo="sudo "; tester="--user=$newcomer "; }
        # The program's package; its debugging symbols' is left aside.
        deb=$(cd "$root$home" && ls ./src/vesker-timer_*.deb)
        # A freshly installed system has its package lists; this one is
        # made without them.
        step apt-install "${sudo}apt-get update -qq && ${sudo}env DEBIAN_FRONTEND=noninteractive apt-get install -y $deb" \
            || status=1
        window installed-run /usr/bin/vesker 'exec vesker' || status=1
        # Its autopkgtest on this system, which has no -dev package: the
        # chime must reach a sound server through the libraries a user has.
        step autopkgtest "${sudo}env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends autopkgtest \
            && ${sudo}autopkgtest $tester--no-built-binaries $deb ./src/$dsc -- null" || status=1
        # (dpkg-dev, which autopkgtest brings, is a tool, not a library's.)
        step no-dev-packages "! ls /usr/lib/*/libcanberra.so 2>/dev/null && ! dpkg -l | grep -E '^ii +lib[^ ]*-dev[: ]'" \
            || status=1
    fi
    exit "$status"
fi

# --- On the host: make the root file systems, clone, run the inside parts. --
[ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap, chroot and mounts)"
script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
repo=$(dirname "$(dirname "$script")")
commit=$(git -C "$repo" rev-parse --verify "$commit^{commit}") || die "no such commit"
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    say "note: uncommitted changes in $repo are not part of the check"
fi

# Both releases checked at once (make -j2) install it once: apt's lists lock
# does not wait, so the second check waits here for the first.
(
    flock 9
    # mmdebstrap makes the systems, dpkg-source the source package.
    if ! command -v mmdebstrap >/dev/null || ! command -v dpkg-source >/dev/null \
        || ! command -v xz >/dev/null; then
        say "installing mmdebstrap, dpkg-dev and xz-utils"
        apt-get -o DPkg::Lock::Timeout=600 update -qq
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
            --no-install-recommends mmdebstrap dpkg-dev xz-utils
    fi
) 9>/run/lock/vesker-fresh-check-apt.lock

# This machine's Debian sources, one-line style and without options, so the
# new system uses the same mirrors and its own keyring. Other vendors'
# repositories are left out: their keys are not in the new system.
sources() {
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" { $1 = ""; print "deb" $0 }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # deb822: paragraphs of "Field: values" separated by blank lines.
        sed -e '/^[[:space:]]*#/d' -e 's/#.*//' "$f" | awk '
            function flush(  i, j, nu, ns, u, s) {
                if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                    nu = split(uris, u, " "); ns = split(suites, s, " ")
                    for (i = 1; i <= nu; i++)
                        for (j = 1; j <= ns; j++)
                            print "deb " u[i] " " s[j] " " comps
                }
                types = uris = suites = comps = enabled = ""
            }
            /^[ \t]*$/ { flush(); next }
            {
                field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^ +/, "")
                if (field == "types") types = $0
                else if (field == "uris") uris = $0
                else if (field == "suites") suites = $0
                else if (field == "components") comps = $0
                else if (field == "enabled") enabled = tolower($0)
            }
            END { flush() }'
    done
}
# The same archives for the asked release: this machine's release name in
# each suite (bookworm, bookworm-updates, bookworm-security) becomes the
# asked one; or the one archive --mirror names, its main suite alone. A suite
# the archive does not have (yet) is left out.
candidates() {
    if [ -n "$mirror" ]; then
        echo "deb $mirror $suite main"
        return
    fi
    # shellcheck disable=SC1091
    host=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$host" ] || { say "no VERSION_CODENAME in /etc/os-release" >&2; return; }
    sources | awk -v h="$host" -v s="$suite" '
        $3 == h || index($3, h "-") == 1 { $3 = s substr($3, length(h) + 1); $1 = $1; print }'
}
case "$mirror" in
    '' | http://?* | https://?* | file:/?*) ;;
    *) die "--mirror takes an http, https or file URI, not '$mirror'" ;;
esac
case "$mirror" in *[[:space:]\|]*) die "--mirror: no spaces or '|' in the URI" ;; esac
mirrors=""
stale=""
probe=$(mktemp)
for line in $(candidates | tr -s ' ' | sort -u | tr ' ' '|'); do
    # shellcheck disable=SC2046 # the line's fields
    set -- $(echo "$line" | tr '|' ' ')
    rm -f "$probe"
    if (cd / && /usr/lib/apt/apt-helper download-file "${2%/}/dists/$3/InRelease" "$probe") >/dev/null 2>&1; then
        mirrors="$mirrors$*
"
        # No date, or one that does not parse, is left to apt to judge.
        until=$(sed -n 's/^Valid-Until: //p' "$probe" | head -n 1 | cut -c 1-64)
        [ -z "$until" ] || until=$(date -d "$until" +%s 2>/dev/null || echo "")
        if [ -n "$until" ] && [ "$until" -lt "$(now)" ]; then
            say "note: $2 $3 is past its Valid-Until date; the new systems' apt accepts it"
            stale=yes
        fi
    else
        say "note: $2 has no $3; left out"
    fi
done
rm -f "$probe"
mirrors=$(printf '%s' "$mirrors" | sed '/^$/d')
if [ -z "$mirrors" ]; then
    [ -z "$mirror" ] || die "$mirror has no $suite"
    die "this machine's apt sources name no Debian archive for $suite; name one with --mirror URI"
fi

# The quotes are apt's; the option is one argument (split on lines only).
aptopt=""
# shellcheck disable=SC2089
[ -z "$stale" ] || aptopt='--aptopt=Acquire::Check-Valid-Until "false"'

work=$(mktemp -d "/var/tmp/vesker-fresh-$suite-$user.XXXXXX")
root="$work/rootfs"
debroot="$work/debroot"
pkgroot="$work/pkgroot"
log="$work/logs"
mkdir -p "$log"

cleanup_host() {
    status=$?
    for r in "$root" "$debroot" "$pkgroot"; do
        if [ "$keep" = yes ]; then
            [ ! -d "$r" ] || say "kept the root file system: $r"
        elif [ -d "$r" ]; then
            # The mounts lived in the inside part's own namespace; refuse to
            # delete anything should one still be seen here.
            if awk -v r="$r" '$5 == r || index($5, r "/") == 1 { found = 1 } END { exit !found }' \
                /proc/self/mountinfo; then
                say "something is still mounted under $r; not removing it"
            else
                rm -rf --one-file-system "$r"
            fi
        fi
    done
    say "logs: $log"
    exit "$status"
}
trap cleanup_host EXIT
trap 'exit 130' INT TERM

# bootstrap DIR PACKAGES [WHO]: a minimal system of the asked release with
# the user the check runs as (WHO: root, plain with sudo, or builder: the
# plain user without sudo).
bootstrap() {
    t0=$(now)
    who=${3:-$user}
    include=""
    [ -z "$2" ] || include="--include=$2"
    # One argument per source line. mmdebstrap keeps an --aptopt in the new
    # system's apt configuration, for the installs made there later.
    # shellcheck disable=SC2086,SC2090
    (IFS='
'; exec mmdebstrap --mode=root --variant="$variant" $include $aptopt "$suite" "$1" $mirrors) \
        >"$log/mmdebstrap-$(basename "$1").log" 2>&1 \
        || { tail -n 30 "$log/mmdebstrap-$(basename "$1").log"; die "mmdebstrap failed"; }
    t1=$(now)
    echo "mmdebstrap $(basename "$1"): $((t1 - t0)) s" >>"$log/times"
    say "mmdebstrap: $((t1 - t0)) s, $(chroot "$1" dpkg-query -W | wc -l) packages"
    # The network and the name of this machine, which the chroot shares.
    cp /etc/resolv.conf "$1/etc/resolv.conf"
    cp /etc/hosts "$1/etc/hosts"
    case "$who" in
        plain)
            chroot "$1" useradd -m -s /bin/sh -G sudo "$newcomer"
            echo "$newcomer ALL=(ALL:ALL) NOPASSWD: ALL" >"$1/etc/sudoers.d/$newcomer"
            chmod 0440 "$1/etc/sudoers.d/$newcomer"
            ;;
        builder) chroot "$1" useradd -m -s /bin/sh "$newcomer" ;;
    esac
    # A home others cannot enter.
    if [ "$who" = root ]; then chmod 0700 "$1/root"; else chmod 0700 "$1/home/$newcomer"; fi
}

# run_inside DIR PART [USER]: the inside part of this script for DIR.
run_inside() {
    inner="--inside $2"
    [ "$verbose" = yes ] && inner="$inner --verbose"
    # shellcheck disable=SC2086
    FRESH_ROOT="$1" FRESH_LOG="$log" FRESH_DSC="$dsc" FRESH_JOBS="$jobs" \
        unshare --mount --propagation private --fork \
        "$script" --suite "$suite" --user "${3:-$user}" --lang "$lang" $inner
}

started=$(now)
say "commit $commit; Debian $suite ($variant) from:"
echo "$mirrors" | sed 's/^/  /'
with=git,make
[ "$user" = root ] || with="$with,sudo"
status=0

# The commit's source package, made here by its own script.
git clone -q --no-checkout "$repo" "$work/clone"
git -C "$work/clone" checkout -q "$commit"
"$work/clone/scripts/source-package.sh" "$work/source" >"$log/source-package.log" 2>&1 \
    || { cat "$log/source-package.log"; die "no source package"; }
dsc=$(cd "$work/source" && ls ./*.dsc)
dsc=${dsc#./}
say "source package $dsc"

if [ "$debian_only" = no ]; then
    bootstrap "$root" "$with"
    git clone -q --no-checkout "$repo" "$root$home/vesker"
    git -C "$root$home/vesker" checkout -q "$commit"
    say "cloned into $home/vesker (mode $(stat -c %a "$root$home")) at $(git -C "$root$home/vesker" log -1 --format='%h %s')"
    [ "$user" = root ] || chroot "$root" chown -R "$newcomer:$newcomer" "$home/vesker"
    run_inside "$root" build || status=$?
fi

# The source package built as Debian builds it: a plain user, only the
# Build-Depends added.
bootstrap "$debroot" "" builder
mkdir "$debroot/home/$newcomer/src"
cp "$work/source/$dsc" "$work/source/"*.tar.* "$debroot/home/$newcomer/src/"
chroot "$debroot" chown -R "$newcomer:$newcomer" "/home/$newcomer/src"
run_inside "$debroot" debbuild plain || status=$?

# That package on a third fresh system, with only what shows its window.
built="$debroot/home/$newcomer/src"
debs=$(ls "$built/"*.deb 2>/dev/null || true)
if [ -z "$debs" ]; then
    say "no package was built"
    status=1
else
    bootstrap "$pkgroot" "$with,xvfb,x11-utils"
    mkdir "$pkgroot$home/src"
    # The binary packages and the source package the autopkgtest reads.
    # shellcheck disable=SC2086 # one or more files
    cp $debs "$work/source/$dsc" "$work/source/"*.tar.* "$pkgroot$home/src/"
    [ "$user" = root ] || chroot "$pkgroot" chown -R "$newcomer:$newcomer" "$home"
    run_inside "$pkgroot" package || status=$?
fi
echo "total: $(($(now) - started)) s" >>"$log/times"
say "times:"
sed 's/^/  /' "$log/times"
if [ "$status" -eq 0 ]; then say "passed"; else say "FAILED"; fi
exit "$status"
