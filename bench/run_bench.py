#!/usr/bin/env python3
"""Runs the benchmarks and prints one table of program vs. baseline.

    make bench                 # full run, about 32 minutes, writes bench/RESULTS.md
    make bench BENCH_QUICK=1   # quick run, about 3 minutes, writes <build>/bench/RESULTS-quick.md
    make bench BENCH_STARTUP=1 # start-up alone, 40 alternating runs a side, writes <build>/bench/RESULTS-startup.md

The program and the baseline run one at a time, alternating, on a private
Xvfb without a window manager (the build's testsession --x11); the tick schedule runs on
the offscreen platform. Figures are medians over the repetitions.
"""
import argparse
import datetime
import os
import platform
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

PROGRAM_TITLE = "Vesk Timer"
BASELINE_TITLE = "Vesk Baseline"
START_BUTTON = (44, 24)      # client position of the Start button
SETTLE_S = 2.0               # after mapping (and the click) before the cost window opens
STEADY_RSS_AT_S = 10.0       # after exec


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build"), help="build directory")
    p.add_argument("--quick", action="store_true", help="short run: 3 repetitions, 20 s cost window, 30 s ticks")
    p.add_argument("--reps", type=int, help="runs of each side (default 5, quick 3)")
    p.add_argument("--startup-reps", type=int, help="start-up runs of each side (default 15, quick 7)")
    p.add_argument("--window", type=float, help="cost window in seconds (default 60, quick 20)")
    p.add_argument("--tick-seconds", type=int, help="tick schedule length (default 600, quick 30)")
    p.add_argument("--skip-ticks", action="store_true", help="leave out the tick schedule")
    p.add_argument("--startup-only", action="store_true",
                   help="only the start-up series (default 40 runs a side), no cost window, no ticks")
    p.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                   help="extra environment for the program (repeatable)")
    p.add_argument("--baseline-env", action="append", default=[], metavar="NAME=VALUE",
                   help="extra environment for the baseline (repeatable)")
    p.add_argument("--out", help="where to write the table (default by mode)")
    a = p.parse_args()
    a.reps = a.reps or (3 if a.quick else 5)
    a.startup_reps = a.startup_reps or (40 if a.startup_only else 7 if a.quick else 15)
    a.window = a.window or (20.0 if a.quick else 60.0)
    a.tick_seconds = a.tick_seconds or (30 if a.quick else 600)
    if a.startup_only:
        a.skip_ticks = True
    if not a.out:
        if a.startup_only:
            a.out = os.path.join(a.build, "bench", "RESULTS-startup.md")
        elif a.quick:
            a.out = os.path.join(a.build, "bench", "RESULTS-quick.md")
        else:
            a.out = os.path.join(HERE, "RESULTS.md")
    return a


def env_pairs(items):
    out = {}
    for item in items:
        name, _, value = item.partition("=")
        out[name] = value
    return out


# ---- /proc readings -------------------------------------------------------

def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"{field} missing for {pid}")


def thread_counters(pid):
    """Per thread: (name, cpu ns, context switches). CPU comes from
    schedstat (the scheduler's exact run time, i.e. utime + stime in ns);
    /proc/PID/stat only counts 10 ms ticks, too coarse for ~40 ms a minute."""
    threads = {}
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/schedstat") as f:
                cpu = int(f.read().split()[0])
            name, switches = "?", 0
            with open(f"{base}/{tid}/status") as f:
                for line in f:
                    if line.startswith("Name:"):
                        name = line.split(None, 1)[1].strip()
                    elif line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        switches += int(line.split()[1])
            threads[tid] = (name, cpu, switches)
        except FileNotFoundError:
            pass            # thread ended while we read
    return threads


def wait_until(deadline):
    # Waiting for a moment in time, not for an event: nothing to wake us sooner.
    left = deadline - time.monotonic()
    if left > 0:
        time.sleep(left)


# ---- one run of a window program --------------------------------------------

def launch(args, exe, title, extra_env):
    """Starts a window program through the start-up probe; returns the probe,
    the time from exec to the first map, the program's pid and its window."""
    env = dict(os.environ)
    env.update(extra_env)
    cmd = [os.path.join(args.build, "bin", "vesker_bench_xstart"), title, exe]
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, env=env, text=True)
    line = proc.stdout.readline()
    m = re.match(r"mapped_ms=([\d.]+) pid=(\d+) window=(\d+)", line)
    if not m:
        proc.wait()
        raise RuntimeError(f"{title}: window never mapped ({line.strip()!r})")
    return proc, float(m.group(1)), int(m.group(2)), m.group(3)


def run_window(args, exe, title, click, extra_env):
    launched = time.monotonic()
    proc, mapped_ms, pid, window = launch(args, exe, title, extra_env)
    t_mapped = time.monotonic()
    exec_at = t_mapped - mapped_ms / 1000.0
    try:
        if click:
            subprocess.run(["xdotool", "mousemove", "--sync", "--window", window,
                            str(START_BUTTON[0]), str(START_BUTTON[1]), "click", "1"], check=True)
        wait_until(t_mapped + SETTLE_S)
        before = thread_counters(pid)
        t_before = time.monotonic()
        wait_until(exec_at + STEADY_RSS_AT_S)
        rss = status_kb(pid, "VmRSS")
        wait_until(t_before + args.window)
        after = thread_counters(pid)
        t_after = time.monotonic()
        hwm = status_kb(pid, "VmHWM")
    finally:
        os.kill(pid, signal.SIGTERM)    # the program itself, by its id
        proc.wait()
    span = t_after - t_before
    cpu_ns = sum(c for _, c, _ in after.values()) - sum(c for _, c, _ in before.values())
    # Threads present at both ends; one that came or went in between would
    # skew the difference either way.
    wakes = sum(after[t][2] - before[t][2] for t in after if t in before)
    per_thread = {}
    for t in after:
        if t in before:
            name = after[t][0]
            per_thread[name] = per_thread.get(name, 0) + (after[t][2] - before[t][2]) / span
    result = {
        "startup_ms": mapped_ms,
        "hwm_mib": hwm / 1024.0,
        "rss_mib": rss / 1024.0,
        "cpu_ms_min": cpu_ns / 1e6 / span * 60.0,
        "wakes_s": wakes / span,
        "threads": per_thread,
    }
    del launched
    return result


def measure_startup(args, exe, title, extra_env):
    """Only the time from exec to the window being mapped; the program is
    ended at once, so runs follow each other closely. After a long pause the
    CPU is slow to wake, which adds tens of ms at random to whichever side
    comes first and drowns the difference being measured."""
    proc, mapped_ms, pid, _ = launch(args, exe, title, extra_env)
    os.kill(pid, signal.SIGTERM)
    proc.wait()
    return mapped_ms


# ---- tick schedule ------------------------------------------------------------

def run_ticks(args, seconds, loaded):
    busy = []
    try:
        if loaded:
            for _ in range(os.cpu_count() or 1):
                busy.append(subprocess.Popen(["sh", "-c", "while :; do :; done"]))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        out = subprocess.run([os.path.join(args.build, "bin", "vesker_bench_ticks"), str(seconds)],
                             env=env, stdout=subprocess.PIPE, text=True, check=True).stdout
    finally:
        for b in busy:
            os.kill(b.pid, signal.SIGTERM)
            b.wait()
    return {k: float(v) for k, v in re.findall(r"(\w+)=([-\d.]+)", out)}


# ---- report ---------------------------------------------------------------------

def machine_line():
    model = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    qt = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "libqt6core6"],
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout or "?"
    date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    return (f"CPU {model}, {os.cpu_count()} cores, kernel {platform.release()}, "
            f"Qt {qt}, {date}")


def quartiles(values):
    if len(values) < 2:
        return (values[0], values[0]) if values else (0.0, 0.0)
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


def fmt(v, digits=1):
    return "—" if v is None else f"{v:.{digits}f}"


def build_table(rows):
    head = "| metric | program | baseline | ratio | target | met? |"
    lines = [head, "| --- | ---: | ---: | ---: | --- | --- |"]
    for metric, prog, base, digits, target, limit, mode in rows:
        if mode == "ratio":
            ratio = prog / base if base else None
            # Equal counts are a match, whatever the float division says.
            met = ratio is not None and prog <= base * limit + 1e-9
            ratio_s = fmt(ratio, 2) + "x"
        else:                                   # absolute limit on the program
            ratio_s = "—"
            met = abs(prog) <= limit
        lines.append(f"| {metric} | {fmt(prog, digits)} | {fmt(base, digits)} | {ratio_s} | {target} | "
                     f"{'yes' if met else 'NO'} |")
    return "\n".join(lines)


def cost_rows(args, med):
    return [
        ("Peak memory, VmHWM (MiB)", med("program", "hwm_mib"), med("baseline", "hwm_mib"), 1, "<= 1.05x", 1.05,
         "ratio"),
        ("Steady memory, VmRSS 10 s after start (MiB)", med("program", "rss_mib"), med("baseline", "rss_mib"),
         1, "<= 1.05x", 1.05, "ratio"),
        (f"CPU while counting down (ms per minute, {args.window:.0f} s window)", med("program", "cpu_ms_min"),
         med("baseline", "cpu_ms_min"), 1, "<= 1.0x", 1.0, "ratio"),
        ("Wake-ups while counting down (per second)", med("program", "wakes_s"), med("baseline", "wakes_s"),
         2, "<= 1.0x", 1.0, "ratio"),
    ]


def main():
    args = parse_args()
    if not os.environ.get("DISPLAY"):
        # Re-run on a private X server; nothing of the desktop's is measured.
        wrapper = os.path.join(args.build, "bin", "testsession")
        os.execvp(wrapper, [wrapper, "--x11", sys.executable] + sys.argv)
    os.environ.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="vesker-bench-"))
    # DISPLAY alone, as a desktop without Wayland starts the program: the
    # start it takes there (the window system's own choice, its watch on the
    # X connection) is the one measured. Qt picks xcb by itself.
    os.environ.pop("QT_QPA_PLATFORM", None)

    load_at_start = " ".join(f"{v:.2f}" for v in os.getloadavg())
    program = os.path.join(args.build, "bin", "vesker")
    baseline = os.path.join(args.build, "bin", "vesker_bench_baseline")
    prog_env, base_env = env_pairs(args.env), env_pairs(args.baseline_env)

    runs = {"program": [], "baseline": []}
    for i in range(0 if args.startup_only else args.reps):
        # Strictly one at a time: two Qt programs starting together can stall.
        for side in ("program", "baseline"):
            if side == "program":
                r = run_window(args, program, PROGRAM_TITLE, True, prog_env)
            else:
                r = run_window(args, baseline, BASELINE_TITLE, False, base_env)
            runs[side].append(r)
            print(f"[{i + 1}/{args.reps}] {side:8s} first map {r['startup_ms']:6.1f} ms  "
                  f"peak {r['hwm_mib']:5.1f} MiB  rss@10s {r['rss_mib']:5.1f} MiB  "
                  f"cpu {r['cpu_ms_min']:6.1f} ms/min  wake-ups {r['wakes_s']:5.2f}/s", flush=True)
            # Where the wake-ups come from, thread by thread.
            print("      " + ", ".join(f"{n}: {w:.2f}/s" for n, w in sorted(r["threads"].items())), flush=True)

    # Start-up as a series of its own, alternating, one warm-up of each first.
    startup = {"program": [], "baseline": []}
    for i in range(args.startup_reps + 1):
        for side, exe, title, env in (("program", program, PROGRAM_TITLE, prog_env),
                                      ("baseline", baseline, BASELINE_TITLE, base_env)):
            ms = measure_startup(args, exe, title, env)
            if i:
                startup[side].append(ms)
    for side in startup:
        print(f"start-up {side:8s}: " + ", ".join(f"{v:.1f}" for v in startup[side]) + " ms", flush=True)
    spread = {side: quartiles(startup[side]) for side in startup}
    for side, (q1, q3) in spread.items():
        print(f"start-up {side:8s}: median {statistics.median(startup[side]):.1f} ms, "
              f"quartiles {q1:.1f} to {q3:.1f} ms", flush=True)

    def med(side, key):
        if key == "startup_ms":
            return statistics.median(startup[side])
        return statistics.median(r[key] for r in runs[side])

    rows = [
        ("Start-up, exec to window mapped (ms)", med("program", "startup_ms"), med("baseline", "startup_ms"),
         1, "<= 1.05x", 1.05, "ratio"),
    ]
    if not args.startup_only:
        rows += cost_rows(args, med)
    if not args.skip_ticks:
        for loaded, limit in ((False, 5.0), (True, 20.0)):
            what = "all cores busy" if loaded else "idle"
            print(f"tick schedule, {what}, {args.tick_seconds} s ...", flush=True)
            t = run_ticks(args, args.tick_seconds, loaded)
            print(f"      {t}", flush=True)
            n = int(t["ticks"])
            rows.append((f"Ticks {what}: accumulated error over {n - 1} s (ms)", t["accumulated_ms"], None,
                         2, f"<= {limit:.0f} ms", limit, "abs"))
            rows.append((f"Ticks {what}: worst interval (ms)", t["worst_ms"], None, 1, "<= 1020 ms", 1020.0, "abs"))

    table = build_table(rows)
    machine = machine_line()
    startup_spread = ("start-up quartiles: program {:.1f} to {:.1f} ms, baseline {:.1f} to {:.1f} ms"
                      .format(*spread["program"], *spread["baseline"]))
    conditions = (f"start-up: {args.startup_reps} runs of each side back to back, alternating, after one "
                  f"warm-up each; the rest: {args.reps} runs of each side, alternating, medians; Xvfb 1280x1024x24 without a window "
                  f"manager, DISPLAY alone (no QT_QPA_PLATFORM); the program's countdown started by clicking Start (default 21 minutes), "
                  f"the baseline counts down from 21:00; cost window {args.window:.0f} s from "
                  f"{SETTLE_S:.0f} s after mapping; ticks on the offscreen platform, "
                  f"{args.tick_seconds} s idle then {args.tick_seconds} s with {os.cpu_count()} busy loops.")
    if args.startup_only:
        conditions = (f"start-up only: {args.startup_reps} runs of each side back to back, alternating, after "
                      f"one warm-up each; Xvfb 1280x1024x24 without a window manager, DISPLAY alone "
                      f"(no QT_QPA_PLATFORM).")
    extra = ""
    if prog_env or base_env:
        extra = f"Extra environment: program {prog_env or '{}'}, baseline {base_env or '{}'}.\n\n"
    print()
    print(machine)
    print(table)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as f:
        f.write("# Benchmark results\n\n")
        mode = " BENCH_STARTUP=1" if args.startup_only else " BENCH_QUICK=1" if args.quick else ""
        f.write(f"Command: `make bench{mode}`\n\n")
        f.write(f"Machine: {machine}\n\n")
        f.write(f"Conditions: {conditions}\n\n")
        f.write(f"Spread: {startup_spread}; load average at the start {load_at_start}.\n\n")
        f.write(extra)
        f.write(table + "\n")
        notes = os.path.join(HERE, "NOTES.md")
        if os.path.exists(notes):
            with open(notes) as n:
                f.write("\n" + n.read())
    print(f"\nwritten to {args.out}")


if __name__ == "__main__":
    main()
