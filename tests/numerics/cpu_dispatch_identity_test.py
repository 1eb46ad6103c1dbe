#!/usr/bin/env python3
"""The native trace tool prints the same bytes whichever code paths glibc picks for this CPU.

Usage: cpu_dispatch_identity_test.py TRACE_TOOL

glibc chooses its own sin, cos and atan2 by processor features; with FMA and AVX2 masked
(GLIBC_TUNABLES) a build that called them printed different rows for most drives. The
program's trigonometry is its own, so masking must change nothing: a full-lock drive and
twenty random drives of keys and ticks, compared byte for byte.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from random_drives import KEYS, random_drive  # noqa: E402

MASKED = "glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-AVX2,-FMA"
# The keys that move the car (the CSV has no picture).
MODEL_KEYS = KEYS[:10]


def run(tool, script, env):
    return subprocess.run([tool], input=script.encode(), stdout=subprocess.PIPE, env=env,
                          check=True, timeout=120).stdout


def main():
    tool = sys.argv[1]
    masked_env = dict(os.environ, GLIBC_TUNABLES=MASKED)
    drives = [("full lock", "key right 40\ntap up 10\ntick 20000\n")]
    drives += [("random %d" % seed, random_drive(seed, MODEL_KEYS)) for seed in range(100, 120)]
    failures = 0
    for name, script in drives:
        plain = run(tool, script, dict(os.environ))
        masked = run(tool, script, masked_env)
        if not plain or plain != masked:
            print("FAIL %s: output changes with FMA and AVX2 masked" % name)
            failures += 1
    print("%d of %d drives differ" % (failures, len(drives)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
