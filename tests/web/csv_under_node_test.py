#!/usr/bin/env python3
"""The web build's model under node prints the native trace tool's CSV bytes.

Usage: csv_under_node_test.py NATIVE_TRACE WEB_TRACE_JS EXAMPLES_DIR

Runs each drive through both (the web one with node) and requires byte-identical rows: full
lock past 1,000 rad of heading, a long nearly straight drive, a brake shudder, the sample drift
with the sample car, and seeded random drives. Car files at the edges of the float range and of
the number forms get the same rows or the same message from both. Exit 77 (skipped) when the
web build is absent.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from random_drives import BRAKE_SHUDDER, FULL_LOCK, NEARLY_STRAIGHT, random_drive  # noqa: E402

SKIPPED = 77
RUN_SECONDS = 300


# Car files whose numbers the two builds read and write with different libraries: subnormal,
# zero and infinite as floats, the largest float, signs, underscores, and the forms a message
# writes a number in (fixed or scientific, whichever is shorter).
CAR_FILES = [
    "mass = 1100\ninertia = 1234.5\ncg_to_front_axle = 1.25\n",
    "mass = 1e-40\n",
    "mass = 7.1e-46\n",
    "mass = 7e-46\n",
    "mass = 1e-50\n",
    "mass = 3.4028235e38\n",
    "mass = 3.4028236e38\n",
    "mass = 1e39\n",
    "mass = -100000.0\n",
    "mass = -1e20\n",
    "mass = -0.001\n",
    "mass = -0.00001\n",
    "mass = -123456789.125\n",
    "mass = +2.5\ninertia = 1_000.5\n",
    "mass = 0.0\n",
    "mass = [1\n",
]


def outcome(command):
    """Exit status, standard output and the message after the program's name."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=RUN_SECONDS)
    message = result.stderr.decode(errors="replace").split(": ", 1)[-1]
    return result.returncode, result.stdout, message


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=RUN_SECONDS)
    if result.returncode != 0:
        raise RuntimeError("%s exited with %d: %s" % (" ".join(command), result.returncode,
                                                       result.stderr.decode(errors="replace")))
    return result.stdout


def first_difference(a, b):
    for n, (x, y) in enumerate(zip(a.split(b"\n"), b.split(b"\n")), 1):
        if x != y:
            return "line %d:\n  native: %r\n  web:    %r" % (n, x[:200], y[:200])
    return "lengths %d and %d bytes" % (len(a), len(b))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    native, web, examples = sys.argv[1:]
    node = shutil.which("node")
    if not os.path.exists(web) or node is None:
        print("skipped: no web build at %s or no node (scripts/web builds it)" % web)
        return SKIPPED
    with open(os.path.join(examples, "drift.txt")) as f:
        drift = f.read()
    car = os.path.join(examples, "car.toml")
    drives = [("full lock", FULL_LOCK, None), ("nearly straight", NEARLY_STRAIGHT, None),
              ("brake shudder", BRAKE_SHUDDER, None), ("drift", drift, car)]
    drives += [("random %d" % seed, random_drive(seed), None) for seed in range(1, 9)]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, script, car_file in drives:
            path = os.path.join(folder, "drive.txt")
            with open(path, "w") as f:
                f.write(script)
            ours = run([native] + (["--car", car_file] if car_file else []) + [path])
            theirs = run([node, web, path] + ([car_file] if car_file else []))
            if ours.count(b"\n") < 2:
                print("FAIL %s: the native tool printed no rows" % name)
                failures += 1
            elif ours != theirs:
                print("FAIL %s: %s" % (name, first_difference(ours, theirs)))
                failures += 1
            else:
                print("same %s: %d bytes" % (name, len(ours)))
        script = os.path.join(folder, "short.txt")
        with open(script, "w") as f:
            f.write("tap up 3\ntap right 1\ntick 50\n")
        for n, text in enumerate(CAR_FILES):
            car_file = os.path.join(folder, "car-%d.toml" % n)
            with open(car_file, "w") as f:
                f.write(text)
            ours = outcome([native, "--car", car_file, script])
            theirs = outcome([node, web, script, car_file])
            if ours != theirs:
                print("FAIL car %r: native %r, web %r" % (text, ours[0::2], theirs[0::2]))
                failures += 1
            else:
                print("same car %r: %s" % (text, ours[2].strip() or "%d bytes" % len(ours[1])))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
