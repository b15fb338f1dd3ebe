#!/bin/sh
# Instructions from exec to the first map, program against the bare window,
# under callgrind on a private X server and session bus:
#   bench/profile_startup.sh [BUILD] [RUNS]
# Writes the profiles to BUILD/bench/callgrind.{program,baseline}.N for
# callgrind_annotate. Needs valgrind (scripts/install-deps.sh bench).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-2}
if [ -z "${VESKER_PROFILE_INNER:-}" ]; then
    VESKER_PROFILE_INNER=1 exec "$build/bin/testsession" --x11 "$0" "$build" "$runs"
fi
unset QT_QPA_PLATFORM # DISPLAY alone, as the benchmark starts both
stop=$build/bench/libvesker_stopatmap.so
if [ ! -f "$stop" ]; then
    echo "$0: $stop is missing; build the target bench_tools first" >&2
    exit 2
fi
mkdir -p "$build/bench"
i=1
while [ "$i" -le "$runs" ]; do
    for side in program baseline; do
        exe=$build/bin/vesker
        [ "$side" = baseline ] && exe=$build/bin/vesker_bench_baseline
        out=$build/bench/callgrind.$side.$i
        # Ended by the preload at its first map; the bound is for a program
        # that never maps.
        LD_PRELOAD=$stop timeout 300 \
            valgrind --tool=callgrind --callgrind-out-file="$out" "$exe" >/dev/null 2>"$out.log" || true
        printf '%-9s run %d: %s instructions\n' "$side" "$i" \
            "$(sed -n 's/.*Collected : *//p' "$out.log")"
    done
    i=$((i + 1))
done
