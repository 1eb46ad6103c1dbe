#!/usr/bin/env python3
"""The native trace tool prints the same bytes whichever code paths glibc picks for this CPU.

Usage: cpu_dispatch_identity_test.py TRACE_TOOL

glibc chooses its own sin, cos and atan2 by processor features; with FMA and AVX2 masked
(GLIBC_TUNABLES) a build that called them printed different rows for most drives. The
program's trigonometry is its own, so masking must change nothing: a full-lock drive and
twenty random drives of keys and ticks, compared byte for byte.
"""
import os
import random
import subprocess
import sys

MASKED = "glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-AVX2,-FMA"
KEYS = ["up", "down", "left", "right", "shift", "space", "insert", "delete", "pgup", "pgdn"]


def random_drive(seed):
    rng = random.Random(seed)
    lines = []
    for _ in range(30):
        kind = rng.random()
        if kind < 0.35:
            lines.append("key %s %d" % (rng.choice(KEYS), rng.randint(1, 6)))
        elif kind < 0.55:
            lines.append("tap %s %d" % (rng.choice(KEYS), rng.randint(1, 4)))
        else:
            lines.append("tick %d" % rng.randint(1, 400))
    return "\n".join(lines) + "\n"


def run(tool, script, env):
    return subprocess.run([tool], input=script.encode(), stdout=subprocess.PIPE, env=env,
                          check=True, timeout=120).stdout


def main():
    tool = sys.argv[1]
    masked_env = dict(os.environ, GLIBC_TUNABLES=MASKED)
    drives = [("full lock", "key right 40\ntap up 10\ntick 20000\n")]
    drives += [("random %d" % seed, random_drive(seed)) for seed in range(100, 120)]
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
