"""The manoeuvres' runs on one Batch in-process against the same runs as trace scripts: every
column of every row the same bits, signed zeros included, for each kind of run; the closed
loops' controls replayed as scripts give the same drives."""

import dataclasses
import math
from decimal import Decimal, localcontext

import numpy as np
import pytest

import rollvex
from rollvex.handling import circle_ramp as cr
from rollvex.handling import lane_change as lc
from rollvex.handling import manoeuvres as m
from rollvex.handling import theory
from rollvex.handling.batch_driver import BatchDriver, single
from rollvex.handling.trace_driver import DriveError, TraceDriver

OVERSTEER = theory.Car(cornering_front=5.6, cornering_rear=4.6)


class Recorder:
    """A driver that keeps the jobs it is given."""

    def __init__(self, inner):
        self.inner, self.jobs = inner, []

    def run(self, car, script):
        return self.run_many([(car, script)])[0]

    def run_many(self, jobs):
        self.jobs += jobs
        return self.inner.run_many(jobs)


def same(a, b):
    """Equal results: dataclasses field by field, arrays and floats bit for bit (nan as nan)."""
    if dataclasses.is_dataclass(a):
        return type(a) is type(b) and all(same(getattr(a, f.name), getattr(b, f.name))
                                          for f in dataclasses.fields(a))
    if isinstance(a, (list, tuple)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, np.ndarray):
        return np.array_equal(a, b, equal_nan=True)
    if isinstance(a, float) and math.isnan(a):
        return isinstance(b, float) and math.isnan(b)
    return a == b


KINDS = {
    "steady circles": lambda d: m.steady_state(OVERSTEER, [5, 30], hold=3.0, driver=d),
    "step steer": lambda d: m.step_steer(theory.Car(), [8, 15], duration=2.0, driver=d),
    "weave": lambda d: m.frequency_response(theory.Car(), 10, half_periods=(50, 13), periods=1,
                                            driver=d),
    "sine sweep": lambda d: m.sine_sweep(OVERSTEER, 10, frequencies=(1.0, 3.0), periods=1,
                                         driver=d),
    "constant radius": lambda d: m.constant_radius(theory.Car(), 40.0, [8, 12], hold=3.0,
                                                   driver=d),
    "straight-line probes": lambda d: m.simulated_critical_speed(OVERSTEER, 20, 26, tolerance=3,
                                                                driver=d),
}


@pytest.mark.parametrize("kind", KINDS)
def test_a_batch_run_is_the_trace_script_run(kind, trace_tool):
    recorder = Recorder(BatchDriver())
    through_batch = KINDS[kind](recorder)
    trace = TraceDriver(trace_tool)
    assert same(KINDS[kind](trace), through_batch)
    assert len(recorder.jobs) >= 2
    for (car, script), got in zip(recorder.jobs, BatchDriver().run_many(recorder.jobs)):
        want = trace.run(car, script)
        assert set(want) == set(got.keys())
        for name in want:
            a, b = got[name], want[name]
            assert a.shape == b.shape and np.array_equal(a, b), name
            assert np.array_equal(np.signbit(a), np.signbit(b)), name


def test_the_lane_changes_on_a_batch_replay_as_trace_scripts(trace_tool):
    # The closed-loop drive's steering, saved as a script and replayed by the trace tool, gives
    # the same path: every point of it from the rows' positions read back as floats.
    car, steering = theory.Car(), []
    runs = lc.drive_many(car, [8.0, 20.0], steering=steering)
    assert [run.passed for run in runs] == [True, False]
    for run, steers in zip(runs, steering):
        rig = m.rig_car(car, run.speed)
        ramp, settle = m.ramp_ticks(rig, run.speed), int(round(m.SETTLE / 0.01))
        script = (f"key up {m.RAMP_KEYS}\ntick {ramp}\nkey down {m.RAMP_KEYS - 1}\n"
                  f"tick {settle}\n"
                  + "".join(f"set steer {float(np.float32(v)):.9g}\ntick\n" for v in steers))
        rows = TraceDriver(trace_tool).run(rig, script)
        x, y = (rows[k][ramp + settle - 1:].astype(np.float32).astype(float) for k in "xy")
        s, e = y - (y[0] + lc.LEAD), x[0] - x
        assert np.array_equal(s[:len(run.s)], run.s) and np.array_equal(e[:len(run.e)], run.e)
        assert len(run.s) == len(steers) + 1  # the last point ended the run


def test_the_set_values_are_rounded_as_the_script_reader_rounds_them(trace_tool):
    # 2^-24 + 2^-48 + 2^-80 lies just above the midpoint of two floats; through a double it
    # lands on the midpoint and would be rounded to even, below.
    with localcontext() as exact:
        exact.prec = 80
        above = str(Decimal(2) ** -24 + Decimal(2) ** -48 + Decimal(2) ** -80)
    assert single(above) == 2**-24 + 2**-47
    for text in (above, "0.1", "-0", "0.0123456789012"):
        script = f"set steer {text}\ntick\n"
        got = BatchDriver().run(theory.Car(), script)["steer_angle"]
        want = TraceDriver(trace_tool).run(theory.Car(), script)["steer_angle"]
        assert got[0] == want[0] and np.signbit(got[0]) == np.signbit(want[0]), text


@pytest.mark.parametrize("script, message", [
    ("jump 3\n", "line 1: 'jump 3' is not a command this driver runs"),
    ("tick\nkey sideways\n", "line 2: 'key sideways'"),
    ("set steer 2\ntick\n", "steer 2 is outside"),
    ("set steer 0.1\nkey left\ntick\n", "a key after a set"),
    ("tick 600000\ntick 400001\n", "line 2: a drive of more than 1000000 ticks"),
    ("key up -3\n", "line 1: 'key up -3'"),
    ("set steer 1_0\n", "line 1: 'set steer 1_0'"),
])
def test_scripts_it_cannot_run_are_refused(script, message):
    with pytest.raises(DriveError, match=message):
        BatchDriver().run(theory.Car(), script)


def test_a_ramp_on_a_batch_replays_as_a_trace_script(trace_tool):
    # The ramp's closed-loop steering and throttle, saved as a script and replayed by the trace
    # tool, give the same drive: every observation the drivers read, bit for bit (but the
    # trail, which the ramp's batch leaves out).
    record = []
    cr.ramps([theory.Car(), OVERSTEER], 40.0, ramp_rate=2.0, record=record)
    rig_of = {0: m.rig_car(theory.Car(), cr.TOP_SPEED), 1: m.rig_car(OVERSTEER, cr.TOP_SPEED)}
    for i, (rows, controls) in enumerate(record):
        script = "".join(f"set steer {float(np.float32(s)):.9g}\nset throttle "
                         f"{float(np.float32(t)):.9g}\ntick {cr.UPDATE_TICKS}\n"
                         for s, t in controls)
        trace = TraceDriver(trace_tool).run(rig_of[i], script)
        kinds = BatchDriver().kinds
        for k, name in enumerate(rollvex.Batch(1).fields[:-1]):
            replayed = trace[name][cr.UPDATE_TICKS - 1::cr.UPDATE_TICKS][:len(rows) - 1]
            if kinds[name] == "f4":
                replayed = replayed.astype(np.float32).astype(float)
            assert np.array_equal(replayed, rows[1:, k]), name


def test_the_theorys_built_in_car_is_the_models():
    """The theory keeps its own copy of the built-in values (it runs without the module too)."""
    built_in = rollvex.Car().car_type
    for field in dataclasses.fields(theory.Car):
        assert getattr(theory.Car(), field.name) == built_in[field.name], field.name
