#!/usr/bin/python3
"""Start-up of rollvex-trace against an empty C++ program that writes through std::cout, both
run in the same rounds: each round starts the tool on a one-tick script RUNS times, then the
empty program RUNS times (the order swapped every other round), and takes each process's CPU
time from the kernel's accounting and the round's wall time. Prints every round's ratios, their
median and spread, with the aim beside.

Usage: trace_startup.py [ROUNDS [RUNS]]   (default 9 rounds of 200 runs each) from the source
tree, with ROLLVEX_NATIVE_BUILD naming the native build folder (default build/native)."""

import os
import statistics
import sys
import tempfile
import time

from counts import count_argument

AIM = 1.2


def run_many(argv, runs):
    """Wall seconds and CPU seconds (user + system, all runs) of starting argv runs times."""
    cpu = 0.0
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        actions = [(os.POSIX_SPAWN_DUP2, null.fileno(), 1)]
        for _ in range(runs):
            pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
            _, status, usage = os.wait4(pid, 0)
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit(f"trace_startup: {argv[0]} failed ({status})")
            cpu += usage.ru_utime + usage.ru_stime
    return time.perf_counter() - start, cpu


def main():
    rounds = count_argument(1, 9, __doc__)
    runs = count_argument(2, 200, __doc__)
    build = os.environ.get("ROLLVEX_NATIVE_BUILD", "build/native")
    tool = os.path.join(build, "programs/trace/rollvex-trace")
    empty = os.path.join(build, "bench/rollvex_empty_program")
    for exe in (tool, empty):
        if not os.access(exe, os.X_OK):
            sys.exit(f"trace_startup: no {exe} (build the native preset first)")
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as script:
        script.write("tick 1\n")
        script.flush()
        commands = {"tool": [tool, script.name], "empty": [empty]}
        run_many(commands["tool"], 10)  # warm the page cache
        run_many(commands["empty"], 10)
        wall_ratios, cpu_ratios = [], []
        for r in range(rounds):
            order = ("tool", "empty") if r % 2 == 0 else ("empty", "tool")
            got = {name: run_many(commands[name], runs) for name in order}
            wall_ratios.append(got["tool"][0] / got["empty"][0])
            cpu_ratios.append(got["tool"][1] / got["empty"][1])
            print(f"round {r + 1}: tool {got['tool'][0] / runs * 1e3:.2f} ms, empty "
                  f"{got['empty'][0] / runs * 1e3:.2f} ms a start (wall); tool / empty: wall "
                  f"{wall_ratios[-1]:.2f}, CPU {cpu_ratios[-1]:.2f}")
    for name, ratios in (("wall", wall_ratios), ("CPU", cpu_ratios)):
        print(f"{name} time, tool / empty C++ program: median {statistics.median(ratios):.2f}, "
              f"{min(ratios):.2f}-{max(ratios):.2f} over {rounds} rounds (aim: at most {AIM})")


if __name__ == "__main__":
    main()
