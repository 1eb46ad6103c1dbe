#!/usr/bin/env python3
"""The native and the Windows trace tool print the same bytes for the same drives.

Usage: cross_build_identity_test.py NATIVE_TRACE WINDOWS_TRACE_EXE WINE_RUN

Runs each drive through both tools (the Windows one under Wine), as CSV rows and as the final
frame's drawing operations at 800x600, and requires byte-identical output: a long drive at full
lock whose heading passes 1,000 rad, a long nearly straight drive at top speed, and seeded
random drives of keys and ticks. Exit 77 (skipped) when no native tool is given.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from random_drives import FULL_LOCK, NEARLY_STRAIGHT, random_drive  # noqa: E402

SKIPPED = 77
RUN_SECONDS = 300

def run(command, script):
    result = subprocess.run(command, input=script.encode(), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=RUN_SECONDS)
    if result.returncode != 0:
        raise RuntimeError("%s exited with %d: %s" % (command[0], result.returncode,
                                                       result.stderr.decode(errors="replace")))
    return result.stdout


def first_difference(a, b):
    lines_a = a.split(b"\n")
    lines_b = b.split(b"\n")
    for n, (x, y) in enumerate(zip(lines_a, lines_b), 1):
        if x != y:
            return "line %d:\n  native:  %r\n  windows: %r" % (n, x[:200], y[:200])
    return "lengths %d and %d bytes (%d and %d lines)" % (len(a), len(b), len(lines_a),
                                                          len(lines_b))


def last_heading(csv):
    header, last = csv.split(b"\n")[0], csv.rstrip(b"\n").split(b"\n")[-1]
    column = header.split(b",").index(b"heading")
    return float(last.split(b",")[column])


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    native, windows, wine_run = sys.argv[1:]
    if not native:
        print("skipped: no native rollvex-trace given (configure with "
              "-DROLLVEX_NATIVE_TRACE=<native build>/programs/trace/rollvex-trace)")
        return SKIPPED
    if not os.access(native, os.X_OK):
        print("no native trace tool at %s" % native)
        return 1

    drives = [("full lock", FULL_LOCK), ("nearly straight", NEARLY_STRAIGHT)]
    drives += [("random %d" % seed, random_drive(seed)) for seed in range(1, 13)]
    failures = 0
    for name, script in drives:
        for mode, extra in (("csv", []), ("frame", ["--frame", "800x600"])):
            ours = run([native] + extra, script)
            theirs = run([wine_run, windows] + extra, script)
            if not ours or b"\r" in ours:
                print("FAIL %s %s: native output empty or with CR" % (name, mode))
                failures += 1
            elif ours != theirs:
                print("FAIL %s %s: %s" % (name, mode, first_difference(ours, theirs)))
                failures += 1
            else:
                print("same %s %s: %d bytes" % (name, mode, len(ours)))
            if name == "full lock" and mode == "csv" and last_heading(ours) <= 1000.0:
                print("FAIL full lock: the heading ends at %.1f rad, not beyond 1000"
                      % last_heading(ours))
                failures += 1
        sys.stdout.flush()
    print("%d of %d outputs differ" % (failures, 2 * len(drives)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
