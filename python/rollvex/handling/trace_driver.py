"""Drives the car model through the trace tool: a car and a script in, the trace's columns out.

The manoeuvres need only open-loop key scripts, so each run is one `rollvex-trace --car FILE`
process; independent runs go to a pool of workers, one process each.
"""

import concurrent.futures
import csv
import io
import os
import shutil
import subprocess
import tempfile
from dataclasses import fields

import numpy as np

STEP = 0.01  # s, one tick
STEER_STEP = 3.141592653589793 / 32  # rad, one steering key event
THROTTLE_STEP = 10  # units of throttle per key event


class DriveError(Exception):
    """The trace tool refused the car or the script, or could not be run."""


def find_trace(explicit=None):
    """The trace tool: the one named, $ROLLVEX_TRACE, or the build tree's, in that order."""
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", "..", ".."))
    candidates = [explicit, os.environ.get("ROLLVEX_TRACE"),
                  os.path.join(root, "build", "native", "programs", "trace", "rollvex-trace"),
                  os.path.join(root, "build", "run", "programs", "trace", "rollvex-trace"),
                  # the package as the build tree copies it, beside the build's trace tool
                  os.path.join(root, "programs", "trace", "rollvex-trace"),
                  shutil.which("rollvex-trace")]
    for c in candidates:
        if c and os.path.isfile(c) and os.access(c, os.X_OK):
            return c
    raise DriveError("no rollvex-trace: build it (scripts/run) or name it with --trace or "
                     "$ROLLVEX_TRACE")


def car_toml(car):
    """The car as a car file: every dynamic key, each double written so that it reads back."""
    return "".join(f"{f.name} = {getattr(car, f.name)!r}\n" for f in fields(car))


def parse_csv(text):
    """The trace's columns as float arrays by name."""
    reader = csv.reader(io.StringIO(text))
    header = next(reader, None)
    if header is None:
        raise DriveError("the trace tool wrote no rows")
    rows = np.array([[float(v) for v in row] for row in reader], dtype=float)
    rows = rows.reshape(-1, len(header))
    return {name: rows[:, i] for i, name in enumerate(header)}


class TraceDriver:
    """Runs scripts on cars; `workers` processes at a time (None: one per core)."""

    def __init__(self, trace=None, workers=None):
        self.trace = find_trace(trace)
        self.workers = workers or os.cpu_count() or 1

    def run(self, car, script):
        with tempfile.TemporaryDirectory(prefix="rollvex-handling-") as folder:
            path = os.path.join(folder, "car.toml")
            with open(path, "w", encoding="ascii") as f:
                f.write(car_toml(car))
            done = subprocess.run([self.trace, "--car", path], input=script.encode("ascii"),
                                  capture_output=True, check=False)
        if done.returncode != 0:
            message = done.stderr.decode("utf-8", "replace").strip()
            raise DriveError(message or f"rollvex-trace ended with status {done.returncode}")
        return parse_csv(done.stdout.decode("ascii"))

    def check_car_file(self, path):
        """Refuses a car file the trace tool's reader refuses, with its message."""
        done = subprocess.run([self.trace, "--car", path], input=b"", capture_output=True,
                              check=False)
        if done.returncode != 0:
            message = done.stderr.decode("utf-8", "replace").strip()
            raise DriveError(message.removeprefix("rollvex-trace: "))

    def run_many(self, jobs):
        """[(car, script), ...] -> the traces, in the same order."""
        if self.workers == 1 or len(jobs) < 2:
            return [self.run(car, script) for car, script in jobs]
        with concurrent.futures.ThreadPoolExecutor(self.workers) as pool:
            return list(pool.map(lambda job: self.run(*job), jobs))
