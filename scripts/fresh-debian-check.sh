#!/bin/sh
# shellcheck disable=SC2317 # the cleanup functions run from traps
# Tries the set-up the way a newcomer meets it: a minimal Debian 12 with only
# git and make added, the project cloned into /root/vesker, and `make test`
# and then `make run` run there as root.
#   fresh-debian-check.sh [--keep] [--verbose] [--variant minbase|apt] [COMMIT]
# COMMIT defaults to HEAD of this checkout; uncommitted changes are not part
# of the check. Needs root (mmdebstrap, chroot, mounts). The root file system
# is made from this machine's own apt sources and removed at the end unless
# --keep is given; the logs stay and their folder is printed.
set -eu

keep=no
verbose=no
variant=minbase
commit=HEAD
while [ $# -gt 0 ]; do
    case "$1" in
        --keep) keep=yes ;;
        --verbose) verbose=yes ;;
        --variant) variant="$2"; shift ;;
        --inside) inside=yes ;;
        -*) echo "usage: $0 [--keep] [--verbose] [--variant minbase|apt] [COMMIT]" >&2; exit 2 ;;
        *) commit="$1" ;;
    esac
    shift
done

say() { echo "fresh-check: $*"; }
die() { echo "fresh-check: $*" >&2; exit 1; }
now() { date +%s; }

# --- Inside a private mount namespace: mount, run, unmount. ------------------
# Every mount made here belongs to this namespace alone, so none can show up
# on the host or outlive the check, whatever happens.
if [ "${inside:-}" = yes ]; then
    root="$FRESH_ROOT"
    log="$FRESH_LOG"
    mounted=""
    xpid=""
    makepid=""

    # Processes still running with the root file system as their root.
    chrooted() {
        for p in /proc/[0-9]*; do
            [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && echo "${p#/proc/}"
        done
        return 0
    }

    cleanup() {
        status=$?
        if [ -n "$makepid" ]; then kill "$makepid" 2>/dev/null || true; fi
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

    # A root login shell's environment on a fresh machine: no session, so no
    # XDG_RUNTIME_DIR, and no locale configured.
    base_env="HOME=/root USER=root LOGNAME=root SHELL=/bin/sh PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
    # shellcheck disable=SC2086
    inchroot() { chroot "$root" /usr/bin/env -i $base_env "$@"; }

    say "make test (log: $log/make-test.log)"
    t0=$(now)
    test_status=0
    if [ "$verbose" = yes ]; then
        { inchroot sh -c 'cd /root/vesker && make test' 2>&1; echo "$?" >"$log/make-test.status"; } \
            | tee "$log/make-test.log"
        test_status=$(cat "$log/make-test.status")
    else
        inchroot sh -c 'cd /root/vesker && make test' >"$log/make-test.log" 2>&1 || test_status=$?
    fi
    t1=$(now)
    echo "make test: $((t1 - t0)) s, exit $test_status" >>"$log/times"
    say "make test ended with $test_status after $((t1 - t0)) s; ctest summaries:"
    grep -E 'tests passed|tests failed out of|Total Test time|^[[:space:]]+[0-9]+ - ' "$log/make-test.log" \
        | sed 's/^/  /' || true
    left=$(chrooted)
    [ -z "$left" ] || say "make test left processes running:" "$left"
    if [ "$test_status" -ne 0 ]; then
        say "last lines of the log:"
        tail -n 40 "$log/make-test.log" | sed 's/^/  /'
    fi

    # make run, on an Xvfb inside the root file system: the window must
    # appear, then the program is ended by its own process id.
    say "make run (log: $log/make-run.log)"
    t0=$(now)
    rm -f "$root/tmp/fresh-check-display"
    mkfifo "$root/tmp/fresh-check-display"
    # shellcheck disable=SC2086
    chroot "$root" /usr/bin/env -i $base_env Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
        3>"$root/tmp/fresh-check-display" >"$log/xvfb.log" 2>&1 &
    xpid=$!
    display=""
    read -r display <"$root/tmp/fresh-check-display" || true
    rm -f "$root/tmp/fresh-check-display"
    run_status=1
    if [ -z "$display" ]; then
        say "no Xvfb in the root file system (did make test install it?):"
        sed 's/^/  /' "$log/xvfb.log"
    else
        # A process group of its own, so the program is told apart from any
        # other copy running on this machine.
        # shellcheck disable=SC2086
        setsid chroot "$root" /usr/bin/env -i $base_env DISPLAY=":$display" \
            make -C /root/vesker run >"$log/make-run.log" 2>&1 &
        makepid=$!
    fi
    program="$root/root/vesker/build/bin/vesker"
    i=0
    while [ -n "$makepid" ] && kill -0 "$makepid" 2>/dev/null && [ "$i" -lt 3000 ]; do
        if inchroot xwininfo -display ":$display" -name "Vesk Timer" >/dev/null 2>&1; then
            t1=$(now)
            vpid=""
            for p in /proc/[0-9]*; do
                [ "$(readlink "$p/exe" 2>/dev/null)" = "$program" ] || continue
                # The process group is field 5 of stat, after the command in parentheses.
                [ "$(sed 's/.*) //' "$p/stat" | cut -d' ' -f3)" = "$makepid" ] && vpid="${p#/proc/}"
            done
            [ -n "$vpid" ] || { say "the window is there but no $program process"; break; }
            say "window \"Vesk Timer\" seen after $((t1 - t0)) s; ending the program, pid $vpid"
            kill "$vpid"
            wait "$makepid" 2>/dev/null || true
            makepid=""
            kill -0 "$vpid" 2>/dev/null && say "pid $vpid still runs" || run_status=0
            break
        fi
        i=$((i + 1))
        sleep 0.2
    done
    t1=$(now)
    if [ "$run_status" -ne 0 ] && [ -n "$display" ]; then
        say "make run: no window within $((t1 - t0)) s; its output:"
        tail -n 40 "$log/make-run.log" | sed 's/^/  /'
    fi
    echo "make run: $((t1 - t0)) s to the window, exit $run_status" >>"$log/times"
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
    xpid=""

    [ "$test_status" -eq 0 ] && [ "$run_status" -eq 0 ]
    exit $?
fi

# --- On the host: make the root file system, clone, run the inside part. ----
[ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap, chroot and mounts)"
script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
repo=$(dirname "$(dirname "$script")")
commit=$(git -C "$repo" rev-parse --verify "$commit^{commit}") || die "no such commit"
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    say "note: uncommitted changes in $repo are not part of the check"
fi

if ! command -v mmdebstrap >/dev/null; then
    say "installing mmdebstrap"
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends mmdebstrap
fi

# This machine's Debian 12 sources, one-line style and without options, so
# the new system uses the same mirrors and its own keyring. Other vendors'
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
mirrors=$(sources | awk '$3 ~ /^bookworm(-|$)/' | tr -s ' ' | sort -u)
[ -n "$mirrors" ] || mirrors="deb http://deb.debian.org/debian bookworm main"

work=$(mktemp -d /var/tmp/vesker-fresh.XXXXXX)
root="$work/rootfs"
log="$work/logs"
mkdir -p "$log"

cleanup_host() {
    status=$?
    if [ "$keep" = yes ]; then
        say "kept the root file system: $root"
    elif [ -d "$root" ]; then
        # The mounts lived in the inside part's own namespace; refuse to
        # delete anything should one still be seen here.
        if awk -v r="$root" '$5 == r || index($5, r "/") == 1 { found = 1 } END { exit !found }' \
            /proc/self/mountinfo; then
            say "something is still mounted under $root; not removing it"
        else
            rm -rf --one-file-system "$root"
        fi
    fi
    say "logs: $log"
    exit "$status"
}
trap cleanup_host EXIT
trap 'exit 130' INT TERM

say "commit $commit; Debian 12 ($variant) from:"
echo "$mirrors" | sed 's/^/  /'
t0=$(now)
# One argument per source line.
# shellcheck disable=SC2086
(IFS='
'; exec mmdebstrap --mode=root --variant="$variant" --include=git,make bookworm "$root" $mirrors) \
    >"$log/mmdebstrap.log" 2>&1 || { tail -n 30 "$log/mmdebstrap.log"; die "mmdebstrap failed"; }
t1=$(now)
echo "mmdebstrap: $((t1 - t0)) s" >"$log/times"
say "mmdebstrap: $((t1 - t0)) s, $(chroot "$root" dpkg-query -W | wc -l) packages"

cp /etc/resolv.conf "$root/etc/resolv.conf"
chmod 0700 "$root/root"
git clone -q --no-checkout "$repo" "$root/root/vesker"
git -C "$root/root/vesker" checkout -q "$commit"
say "cloned into /root/vesker (mode $(stat -c %a "$root/root")) at $(git -C "$root/root/vesker" log -1 --format='%h %s')"

status=0
inner=--inside
[ "$verbose" = yes ] && inner="--inside --verbose"
# shellcheck disable=SC2086
FRESH_ROOT="$root" FRESH_LOG="$log" unshare --mount --propagation private --fork \
    "$script" $inner || status=$?
say "times:"
sed 's/^/  /' "$log/times"
if [ "$status" -eq 0 ]; then say "passed"; else say "FAILED"; fi
exit "$status"
