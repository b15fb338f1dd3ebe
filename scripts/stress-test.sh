#!/bin/sh
# The built suite on a busy machine: several copies of it at once, each with
# CTest -j of half the cores, while CPU hogs keep the other half busy. Prints
# every failure with its test and its row; exits 1 if any copy failed.
#   stress-test.sh [--build DIR] [--copies N] [--rounds N] [--jobs N] [--hogs N]
# Each copy runs from a folder of its own (a copy of the build's CTest files,
# which name the build's programs by their full paths), so the copies share
# no CTest log and no working folder.
set -u
build=build
copies=3
rounds=1
cores=$(nproc)
jobs=$(( cores / 2 > 0 ? cores / 2 : 1 ))
hogs=$(( cores - jobs ))
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --copies) copies=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --hogs) hogs=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--copies N] [--rounds N] [--jobs N] [--hogs N]" >&2; exit 2 ;;
    esac
done
[ -f "$build/CTestTestfile.cmake" ] || { echo "stress-test: no built suite in $build" >&2; exit 2; }
build=$(cd "$build" && pwd)

work=$(mktemp -d)
hogpids=
# The hogs are ended by their process ids, whatever ends this script.
stop_hogs() {
    for p in $hogpids; do kill "$p" 2>/dev/null; done
    hogpids=
}
trap 'stop_hogs; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

i=0
while [ "$i" -lt "$hogs" ]; do
    sh -c 'while :; do :; done' &
    hogpids="$hogpids $!"
    i=$((i + 1))
done

failed=0
round=1
while [ "$round" -le "$rounds" ]; do
    echo "stress-test: round $round of $rounds: $copies copies, ctest -j $jobs each, $hogs CPU hogs, $cores cores"
    start=$(date +%s)
    pids=
    copy=1
    while [ "$copy" -le "$copies" ]; do
        dir=$work/round$round-copy$copy
        mkdir -p "$dir"
        (cd "$build" && find . -name CTestTestfile.cmake) | while read -r f; do
            mkdir -p "$dir/$(dirname "$f")"
            cp "$build/$f" "$dir/$f"
        done
        (cd "$dir" && exec ctest --output-on-failure -j "$jobs" --timeout 900 >"$dir/ctest.log" 2>&1) &
        pids="$pids $!"
        copy=$((copy + 1))
    done
    copy=1
    for p in $pids; do
        wait "$p"
        rc=$?
        log=$work/round$round-copy$copy/ctest.log
        summary=$(grep -E 'tests passed, [0-9]+ tests failed' "$log" || echo "no summary (ctest exit $rc)")
        echo "  copy $copy: $summary"
        if [ "$rc" -ne 0 ]; then
            failed=1
            # Each test that did not pass, then each failed function and row
            # (Qt Test's FAIL! line and the next, which names the source
            # line) and the shell tests' own FAIL lines.
            awk '
                / Test +#[0-9]+: / {
                    line = $0; sub(/.* Test +#[0-9]+: /, "", line); split(line, w, " "); test = w[1]
                    if (line !~ / Passed /) print "    " $0
                }
                /^FAIL!  : / { print "    " test ": " $0; getline; print "      " $0 }
                /^FAIL: / { print "    " test ": " $0 }
            ' "$log"
            # Kept for reading: the whole log of the failed copy.
            cp "$log" "$build/stress-round$round-copy$copy.log" && echo "    log: $build/stress-round$round-copy$copy.log"
        fi
        copy=$((copy + 1))
    done
    echo "  round $round took $(( $(date +%s) - start )) s, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    round=$((round + 1))
done
stop_hogs
[ "$failed" -eq 0 ] && echo "stress-test: every copy passed" || echo "stress-test: FAILED"
exit "$failed"
