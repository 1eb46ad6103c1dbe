"""Drives the manoeuvres' scripts in-process on one rollvex.Batch: every job a car with its own
parameters, all stepped together tick by tick, each car's rows the same numbers that the trace
tool's CSV gives for the same car and script (singles as their %.9g text reads back, doubles
exactly), so that a manoeuvre gives the same result on either driver.

The scripts are the manoeuvres' own: `key NAME COUNT`, `tick COUNT` and `set CONTROL VALUE`
lines, nothing else.
"""

import math
import re
from fractions import Fraction

import numpy as np

from .trace_driver import DriveError, TraceDriver

KEY_CODES = {"up": 0x26, "down": 0x28, "left": 0x25, "right": 0x27}  # the arrow keys' codes
CONTROL_COLUMNS = {"steer": "steer_angle", "throttle": "throttle", "brake": "brake"}


DECIMAL = re.compile(r"-?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?")


def single(text):
    """The float that the script reader takes from the decimal `text` (correctly rounded from
    the decimal, not through a double), as a double; ValueError for another text."""
    if not DECIMAL.fullmatch(text):
        raise ValueError(text)
    d = float(text)
    with np.errstate(over="ignore"):  # beyond the floats: infinite, as the set refuses it
        f = float(np.float32(d))
    if f == d:
        return f
    # Through a double the decimal can land exactly between two floats and be rounded to even
    # where the decimal itself lies nearer the other: decide from the exact decimal.
    other = float(np.nextafter(np.float32(f), np.float32(math.copysign(math.inf, d - f))))
    if d != (f + other) / 2:
        return f
    exact = Fraction(text)
    return other if abs(exact - Fraction(other)) < abs(exact - Fraction(f)) else f


MAX_TICKS = 1_000_000  # a drive's ticks (10,000 s): the rows are kept in memory
MAX_KEYS = 1000  # key events of one line


def _count(word, top):
    if not re.fullmatch("[0-9]+", word) or int(word) > top:
        raise ValueError(word)
    return int(word)


def program(script):
    """{tick before which: [("key", code) or ("set", control, value), ...]} and the ticks."""
    events, at = {}, 0
    for number, line in enumerate(script.splitlines(), 1):
        words = line.split()
        if not words:
            continue
        try:
            if words[0] == "tick" and len(words) <= 2:
                at += _count(words[1], MAX_TICKS) if len(words) == 2 else 1
                if at > MAX_TICKS:
                    raise DriveError(f"line {number}: a drive of more than {MAX_TICKS} ticks")
                continue
            if words[0] == "key" and len(words) in (2, 3) and words[1] in KEY_CODES:
                count = _count(words[2], MAX_KEYS) if len(words) == 3 else 1
                events.setdefault(at, []).extend([("key", KEY_CODES[words[1]])] * count)
                continue
            if words[0] == "set" and len(words) == 3 and words[1] in CONTROL_COLUMNS:
                events.setdefault(at, []).append(("set", words[1], single(words[2])))
                continue
        except ValueError:
            pass
        raise DriveError(f"line {number}: {line!r} is not a command this driver runs")
    for ops in events.values():
        kinds = [op[0] for op in ops]
        if "set" in kinds and "key" in kinds[kinds.index("set"):]:
            raise DriveError("a key after a set before the same tick: the batch takes the keys "
                             "first")
    return events, at


class Trace(dict):
    """A car's rows by column, as the trace tool's CSV reads back: converted when first asked."""

    def __init__(self, rows, fields, kinds, ticks):
        super().__init__()
        self._rows, self._fields, self._kinds, self._ticks = rows, fields, kinds, ticks

    def __missing__(self, name):
        if name == "tick":
            value = np.arange(1, self._ticks + 1, dtype=float)
        elif name == "time":
            value = np.arange(1, self._ticks + 1) / 100.0  # the text t.hh read back
        else:
            column = self._rows[:, self._fields[name]]
            if self._kinds[name] == "f4":
                value = np.array([float("%.9g" % v) for v in column.tolist()])
            else:
                value = column.copy()
        self[name] = value
        return value

    def __contains__(self, name):
        return name in ("tick", "time") or name in self._fields

    def keys(self):
        return ["tick", "time"] + list(self._fields)


class BatchDriver:
    """Runs scripts on cars in-process, every job of run_many a car of one Batch; `threads`
    the Batch's workers (None: one)."""

    def __init__(self, threads=None):
        import rollvex  # the compiled module

        self.rollvex = rollvex
        self.threads = threads
        self.kinds = {name: rollvex.row_dtype[name].str[1:] for name in rollvex.row_dtype.names}

    def check_car_file(self, path):
        """Refuses a car file the module's reader (the trace tool's) refuses, with its message."""
        try:
            self.rollvex.Car(path)
        except ValueError as e:
            raise DriveError(str(e)) from None

    def run(self, car, script):
        return self.run_many([(car, script)])[0]

    def run_many(self, jobs):
        """[(car, script), ...] -> the traces, in the same order."""
        if not jobs:
            return []
        programs = [program(script) for _, script in jobs]
        n = len(jobs)
        names = list(jobs[0][0].__dict__)
        try:
            batch = self.rollvex.Batch(
                n, threads=self.threads,
                **{k: np.array([getattr(car, k) for car, _ in jobs], dtype=float) for k in names})
        except ValueError as e:
            raise DriveError(str(e)) from None
        fields = {name: i for i, name in enumerate(batch.fields)}
        obs = batch.observations
        total = max(ticks for _, ticks in programs)
        rows = np.empty((total, n, obs.shape[1]))
        # Every tick that some car has events before, in order.
        moments = sorted({t for events, _ in programs for t in events})
        next_moment = 0
        for t in range(total):
            controls = {}
            if next_moment < len(moments) and moments[next_moment] == t:
                next_moment += 1
                ops = [events.get(t, ()) for events, _ in programs]
                keys = [[op[1] for op in car_ops if op[0] == "key"] for car_ops in ops]
                for j in range(max(len(k) for k in keys)):
                    codes = np.array([k[j] if j < len(k) else -1 for k in keys], dtype=np.int64)
                    batch.step(keys=codes, ticks=0)
                for i, car_ops in enumerate(ops):
                    for op in car_ops:
                        if op[0] == "set":
                            if op[1] not in controls:  # the others keep their values
                                controls[op[1]] = obs[:, fields[CONTROL_COLUMNS[op[1]]]].copy()
                            controls[op[1]][i] = op[2]
            try:
                batch.step(ticks=1, **controls)
            except ValueError as e:
                raise DriveError(str(e)) from None
            rows[t] = obs
        return [Trace(rows[:ticks, i], fields, self.kinds, ticks)
                for i, (_, ticks) in enumerate(programs)]


def default_driver(trace=None, workers=None):
    """The in-process driver on the compiled module's Batch (`workers` its threads) where the
    module is there, the trace tool's processes otherwise."""
    try:
        return BatchDriver(workers)
    except ImportError:
        return TraceDriver(trace, workers)
