#!/usr/bin/env python3
"""Resident memory of the program natively on Wayland against the same
start on X11.

    python3 bench/wayland_memory.py --build build [--reps 3]

Each side starts the real program and reads its VmRSS 10 s after exec,
`--reps` times, alternating; figures are medians. X11: a private Xvfb,
DISPLAY alone. Wayland: headless sway, KWin (its virtual output) and weston,
each on a private socket, WAYLAND_DISPLAY alone (the program chooses the
compositor) and with QT_QPA_PLATFORM=wayland (the user names it). Every
server is started here and ended by its process id. The target is 1.1x of
X11 where the compositor frames the window (sway, KWin); weston draws no
frames, so Qt draws its own there, and Qt 6.4 loads its EGL stack for it.
"""
import argparse
import os
import pwd
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TITLE = "Vesk Timer"
RSS_AT_S = 10.0
TARGET = 1.1


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def wait_for(check, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.05)
    raise RuntimeError(f"{what} did not come up")


def measure(name, program, env):
    """VmRSS in MiB 10 s after exec; the program must still run then (else
    the error names the side and quotes what the program said)."""
    started = time.monotonic()
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=err)
        try:
            time.sleep(max(0.0, started + RSS_AT_S - time.monotonic()))
            if proc.poll() is not None:
                err.seek(0)
                said = err.read(2000).decode(errors="replace").strip()
                raise RuntimeError(f"{name}: the program ended early ({proc.returncode}): {said}")
            return rss_kb(proc.pid) / 1024.0
        finally:
            proc.send_signal(signal.SIGTERM)
            proc.wait()


class Server:
    """A display server in a process group of its own, ended by its id."""

    def __init__(self, cmd, env, user=None):
        kwargs = {}
        if user is not None:
            kwargs = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []}
        self.proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True, **kwargs)

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()


def base_env(runtime):
    env = {k: os.environ[k] for k in ("PATH", "LANG", "LC_ALL") if k in os.environ}
    env["HOME"] = runtime
    env["XDG_RUNTIME_DIR"] = runtime
    env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
    return env


def start_xvfb(runtime):
    read, write = os.pipe()
    # -noreset: on a busy machine a start made while Xvfb resets after the
    # previous one left could not open the display.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                               "-noreset"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    os.close(write)
    number = os.read(read, 16).decode().strip()
    os.close(read)
    holder = Server.__new__(Server)
    holder.proc = server
    return holder, ":" + number


def start_compositor(kind, runtime, kwin_copy):
    env = base_env(runtime)
    user = None
    if kind == "sway":
        config = os.path.join(runtime, "config")
        with open(config, "w") as f:
            f.write("xwayland disable\n")
        env.update(WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
        if os.geteuid() == 0:   # sway refuses root
            user = pwd.getpwnam("nobody")
            for path in (runtime, config):
                os.chown(path, user.pw_uid, user.pw_gid)
        cmd = ["sway", "-c", config]
        socket = None
    elif kind == "kwin":
        cmd = [kwin_copy, "--virtual", "--socket", "vesker-bench", "--no-lockscreen", "--no-global-shortcuts",
               "--width", "1280", "--height", "1024"]
        socket = "vesker-bench"
    else:
        cmd = ["weston", "--backend=headless-backend.so", "--socket=vesker-bench", "--idle-time=0", "--no-config"]
        socket = "vesker-bench"
    server = Server(cmd, env, user)

    def found():
        nonlocal socket
        if socket is None:
            names = [n for n in os.listdir(runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
            return bool(names) and os.path.exists(os.path.join(runtime, names[0]))
        return os.path.exists(os.path.join(runtime, socket))

    wait_for(lambda: server.proc.poll() is None and found(), 30, kind)
    if socket is None:
        socket = [n for n in os.listdir(runtime) if n.startswith("wayland-") and not n.endswith(".lock")][0]
    return server, os.path.join(runtime, socket)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--reps", type=int, default=3)
    args = parser.parse_args()
    program = os.path.abspath(os.path.join(args.build, "bin", "vesker"))

    kinds = [k for k in ("sway", "kwin", "weston") if shutil.which(k if k != "kwin" else "kwin_wayland")]
    results = {}
    with tempfile.TemporaryDirectory(prefix="vesker-wlmem-") as top:
        os.chmod(top, 0o711)    # sway, run as nobody, reaches its own folder
        kwin_copy = os.path.join(top, "kwin_wayland")
        if "kwin" in kinds:
            # The installed binary carries a file capability that containers
            # refuse to exec; a plain copy runs everywhere.
            shutil.copy(shutil.which("kwin_wayland"), kwin_copy)
        servers = []
        try:
            runtime = os.path.join(top, "x")
            os.mkdir(runtime, 0o700)
            xvfb, display = start_xvfb(runtime)
            servers.append(xvfb)
            sides = {"X11": dict(base_env(runtime), DISPLAY=display)}
            for kind in kinds:
                runtime = os.path.join(top, kind)
                os.mkdir(runtime, 0o700)
                server, socket = start_compositor(kind, runtime, kwin_copy)
                servers.append(server)
                env = dict(base_env(runtime), WAYLAND_DISPLAY=socket)
                sides[f"{kind}, chosen"] = env
                sides[f"{kind}, QT_QPA_PLATFORM=wayland"] = dict(env, QT_QPA_PLATFORM="wayland")
            for _ in range(args.reps):
                for name, env in sides.items():
                    results.setdefault(name, []).append(measure(name, program, env))
        finally:
            for server in reversed(servers):
                server.stop()

    x11 = statistics.median(results["X11"])
    print("| start | VmRSS 10 s after exec (MiB) | ratio to X11 | target | met? |")
    print("| --- | ---: | ---: | --- | --- |")
    for name, values in results.items():
        rss = statistics.median(values)
        if name == "X11":
            print(f"| {name} | {rss:.1f} | 1.00x | — | — |")
            continue
        ratio = rss / x11
        framed = not name.startswith("weston")
        target = f"<= {TARGET}x" if framed else "(Qt's own frame)"
        met = ("yes" if ratio <= TARGET else "NO") if framed else "—"
        print(f"| {name} | {rss:.1f} | {ratio:.2f}x | {target} | {met} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
