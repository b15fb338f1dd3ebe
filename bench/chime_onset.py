#!/usr/bin/env python3
"""The first chime after a click: how soon the sound server has its stream.

    bench/chime_onset.py [--build build] [--compare OTHER_BUILD] [--reps 10]

Each run starts the program fresh on a private PulseAudio, waits until its
window is up, then clicks the big display (which plays the chime alone) and
stamps the moment the server announces the chime's stream (`pactl
subscribe`: a new sink input). Everything after that, up to the sound
leaving the speaker, is the server's and the same for every build, so the
figure compares builds; --compare runs another build's program alternately
with this one in the same run. A reference sound written into a second
stream at the click was tried first: that stream's own buffering moved by
tens of milliseconds from run to run, more than what is measured here.
Needs pulseaudio, pulseaudio-utils and xdotool; runs itself on a private X
server (the build's testsession, as the tests do).
"""
import argparse
import os
import queue
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CLICK = (40, 120)  # on the big display, in client coordinates
SETTLE_S = 1.5     # after the window shows, before the click
TIMEOUT_S = 5.0


def run_on_x11(build):
    if os.environ.get("VESKER_ONSET_ON_X11"):
        return
    env = dict(os.environ, VESKER_ONSET_ON_X11="1")
    wrapper = os.path.join(build, "bin", "testsession")
    os.execvpe(wrapper, [wrapper, "--x11", sys.executable] + sys.argv, env)


class Pulse:
    """A private PulseAudio with a null sink, ended by its process id."""

    def __init__(self, folder):
        os.makedirs(os.path.join(folder, "home"), exist_ok=True)
        socket = os.path.join(folder, "native")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=folder, HOME=os.path.join(folder, "home"),
                        PULSE_SERVER="unix:" + socket, CANBERRA_DRIVER="pulse")
        for name in ("ALSA_CONFIG_PATH", "CANBERRA_DEVICE"):
            self.env.pop(name, None)
        self.server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=no", "-L", "module-native-protocol-unix socket=" + socket,
             "-L", "module-null-sink sink_name=s"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while "\ts\t" not in subprocess.run(["pactl", "list", "short", "sinks"], env=self.env,
                                            capture_output=True, text=True).stdout:
            if time.monotonic() > deadline or self.server.poll() is not None:
                raise RuntimeError("PulseAudio did not come up")
            time.sleep(0.05)
        # New sink inputs as the server announces them, stamped on arrival.
        self.events = queue.Queue()
        self.subscriber = subprocess.Popen(["pactl", "subscribe"], env=self.env, stdout=subprocess.PIPE,
                                           text=True, bufsize=1)
        threading.Thread(target=self.read_events, daemon=True).start()

    def read_events(self):
        for line in self.subscriber.stdout:
            if "'new' on sink-input" in line:
                self.events.put(time.monotonic())

    def stop(self):
        for process in (self.subscriber, self.server):
            process.terminate()
            process.wait()


def one_run(program, pulse):
    """Milliseconds from the click to the chime's stream, or None."""
    proc = subprocess.Popen([program], env=pulse.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wid = subprocess.run([os.path.join(ROOT, "tests", "support", "find-window.sh"), str(proc.pid),
                              "Vesk Timer", "30"], capture_output=True, text=True, check=True).stdout.split()[0]
        time.sleep(SETTLE_S)
        while not pulse.events.empty():
            pulse.events.get_nowait()
        # xdotool's own start is in every figure alike.
        clicked = time.monotonic()
        subprocess.run(["xdotool", "mousemove", "--window", wid, str(CLICK[0]), str(CLICK[1]), "click", "1"],
                       check=True)
        try:
            return (pulse.events.get(timeout=TIMEOUT_S) - clicked) * 1000.0
        except queue.Empty:
            return None
    finally:
        proc.terminate()
        proc.wait()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--compare", help="another build folder, run alternately with this one")
    p.add_argument("--reps", type=int, default=10)
    a = p.parse_args()
    run_on_x11(a.build)
    for tool in ("pulseaudio", "pactl", "xdotool"):
        if not shutil.which(tool):
            sys.exit("chime_onset.py: needs %s" % tool)
    sides = [("this build", os.path.join(a.build, "bin", "vesker"))]
    if a.compare:
        sides.append(("compared", os.path.join(a.compare, "bin", "vesker")))

    folder = tempfile.mkdtemp(prefix="vesker-onset-")
    results = {name: [] for name, _ in sides}
    try:
        pulse = Pulse(folder)
        try:
            for rep in range(a.reps):
                for name, program in sides:
                    ms = one_run(program, pulse)
                    results[name].append(ms)
                    print("[%d/%d] %-10s %s" % (rep + 1, a.reps, name,
                                                "no stream" if ms is None else "%.1f ms" % ms), flush=True)
        finally:
            pulse.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print("\nFirst chime after a click: click to the server's new stream (ms; median, min, max, missed)")
    for name, values in results.items():
        heard = [v for v in values if v is not None]
        if heard:
            print("  %-10s %6.1f %6.1f %6.1f  %d" % (name, statistics.median(heard), min(heard), max(heard),
                                                     len(values) - len(heard)))
        else:
            print("  %-10s no stream" % name)


if __name__ == "__main__":
    main()
