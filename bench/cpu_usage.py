#!/usr/bin/env python3
"""CPU used by the native rollvex and by the Windows program under Wine while driving, on one
Xvfb display in the same run.

For each size, each program is started, given the size, and driven with Up held (the system's
key repeat keeps pressing it, the car keeps accelerating round the wrapping world) for the
measured time; its user + system time is read from /proc/PID/stat before and after. For Wine
the program's own process is shown alone and with the wineserver and Wine's explorer.exe, which
do its window management. The display server's time over the same span is shown beside, as the
cost of putting the pictures on the screen that both programs cause.

The native program is also measured at rest (no key held) first.

Usage: cpu_usage.py ROLLVEX ROLLVEX2018.EXE WINEPREFIX [SECONDS]   (default 20 s; Wine optional:
pass - for the exe to measure rollvex alone)."""

import importlib.util
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "programs", "windows"))
import e2e_test as wine_e2e  # noqa: E402  (Xvfb, the Wine program and window helpers)

SIZES = [(800, 600), (1920, 1080)]
WARM_UP_S = 2.0
TICKS_PER_S = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    """utime + stime of a process, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wine_processes(prefix):
    """The Wine processes of this prefix by name: rollvex2018.exe, the wineserver (wineserver64
    on 64-bit Debian) and explorer.exe."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry) as f:
                name = f.read().strip()
            with open("/proc/%s/environ" % entry, "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if ("WINEPREFIX=" + prefix).encode() in environ and name in (
                "rollvex2018.exe", "wineserver", "wineserver64", "explorer.exe"):
            found[name] = int(entry)
    return found


def measure(program, pids, server_pid, seconds, held="Up"):
    """Percent of one core for each pid and for the display server while a key is held (none:
    the car at rest, every frame the same as the last)."""
    program.x("xdotool", "windowfocus", "--sync", str(program.window))
    if held:
        program.x("xdotool", "keydown", held)
    time.sleep(WARM_UP_S)
    before = {name: cpu_ticks(pid) for name, pid in pids.items()}
    server_before = cpu_ticks(server_pid)
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    after = {name: cpu_ticks(pid) for name, pid in pids.items()}
    server_after = cpu_ticks(server_pid)
    if held:
        program.x("xdotool", "keyup", held)

    def percent(ticks):
        return 100.0 * ticks / TICKS_PER_S / elapsed
    return ({name: percent(after[name] - before[name]) for name in pids},
            percent(server_after - server_before))


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    rollvex, exe, prefix = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    seconds = float(sys.argv[4]) if len(sys.argv) == 5 else 20.0
    with_wine = exe != "-" and os.path.isfile(exe)
    if with_wine:
        subprocess.run([wine_e2e.PREFIX_INIT, prefix], timeout=600, check=True)
    wine_e2e.SCREEN = (2560, 1440)  # room for the largest window
    # The native program's harness, a module of the same name in another folder.
    harness = importlib.util.spec_from_file_location(
        "sdl_e2e", os.path.join(HERE, "..", "tests", "programs", "sdl", "e2e_test.py"))
    sdl_e2e = importlib.util.module_from_spec(harness)
    harness.loader.exec_module(sdl_e2e)

    display = wine_e2e.Display()
    server_pid = display.server.pid
    logs = "/tmp/rollvex-cpu-usage"
    os.makedirs(logs, exist_ok=True)
    rows = []
    try:
        for w, h in SIZES:
            native = sdl_e2e.NativeProgram(rollvex, display, os.path.join(logs, "native.log"),
                                           ["--size", "%dx%d" % (w, h)])
            try:
                if native.client_size() != (w, h):
                    raise SystemExit("rollvex opened at %s, not %dx%d" % (native.client_size(),
                                                                          w, h))
                shares, server = measure(native, {"rollvex": native.process.pid}, server_pid,
                                         seconds, held=None)
                rows.append(("%dx%d" % (w, h), "rollvex (native) at rest", shares["rollvex"],
                             None, server))
                shares, server = measure(native, {"rollvex": native.process.pid}, server_pid,
                                         seconds)
                rows.append(("%dx%d" % (w, h), "rollvex (native)", shares["rollvex"], None,
                             server))
                native.keys("Escape")
                native.process.wait(timeout=15)
            finally:
                native.close()
            if not with_wine:
                continue
            program = wine_e2e.Program(os.path.abspath(exe), prefix, display,
                                       os.path.join(logs, "wine.log"))
            try:
                program.x("xdotool", "windowsize", "--sync", str(program.window), str(w), str(h))
                wine_e2e.wait_for(lambda: program.client_size() == (w, h), 30,
                                  "the Windows program at %dx%d" % (w, h))
                pids = wine_processes(prefix)
                if "rollvex2018.exe" not in pids:
                    raise SystemExit("no rollvex2018.exe process found for %s" % prefix)
                shares, server = measure(program, pids, server_pid, seconds)
                rows.append(("%dx%d" % (w, h), "rollvex2018.exe (Wine)",
                             shares["rollvex2018.exe"], sum(shares.values()), server))
                program.keys("Escape")
                program.process.wait(timeout=15)
            finally:
                program.close()
    finally:
        if with_wine:
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                           timeout=30, capture_output=True)
        display.close()

    print("CPU while driving (Up held) and at rest, %.0f s each, %% of one core (aims for the "
          "native program at 800x600: under 2%% driving, under 1%% at rest); Xvfb at 2560x1440x24"
          % seconds)
    print("%-10s %-26s %9s %22s %8s" % ("size", "program", "process", "with wineserver+explorer",
                                       "Xvfb"))
    for size, name, own, total, server in rows:
        print("%-10s %-26s %8.2f%% %21s %7.2f%%" % (size, name, own,
                                                   "" if total is None else "%.2f%%" % total,
                                                   server))
    by_size = {}
    for size, name, own, total, _ in rows:
        by_size.setdefault(size, {})[name] = total if total is not None else own
    for size, shares in by_size.items():
        if "rollvex (native)" in shares and "rollvex2018.exe (Wine)" in shares:
            native_share = shares["rollvex (native)"]
            wine_share = shares["rollvex2018.exe (Wine)"]
            print("%s: Wine program (with its servers) / native: %.1f"
                  % (size, wine_share / native_share if native_share else float("inf")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
