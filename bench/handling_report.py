#!/usr/bin/python3
# The full handling report of one car, on one core and on every core, and where its time goes.
# By hand: PYTHONPATH=build/native/python bench/handling_report.py [--trace PATH] [--rounds N];
# not a test.
"""Prints the wall time of a full report (steady state, the constant-radius ramp, step steer,
weave, critical speed, lane change, the figures and the HTML) of the built-in car and of an
oversteering one (which adds the critical speed's bisection), with the open-loop runs driven
in-process on one Batch and, in alternate rounds, as trace-tool processes; pinned to one core
and then on every core, with the aim beside it, and the share of each phase on one core. The
lane change and the ramp step the compiled module in both."""

import argparse
import os
import statistics
import sys
import tempfile
import time

# The source tree's package, unless PYTHONPATH names one (the build's python/ folder, whose
# compiled module the Batch runs need).
if not os.environ.get("PYTHONPATH"):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "python"))

from rollvex.handling import circle_ramp, lane_change  # noqa: E402
from rollvex.handling import manoeuvres as m  # noqa: E402
from rollvex.handling import report, theory  # noqa: E402
from rollvex.handling.batch_driver import BatchDriver  # noqa: E402
from rollvex.handling.trace_driver import TraceDriver  # noqa: E402

AIM_ONE_CORE = 10.0  # s


def phases(car, driver, folder):
    """Seconds per phase of one report."""
    out = {}

    def timed(name, run):
        t = time.perf_counter()
        value = run()
        out[name] = time.perf_counter() - t
        return value

    steady = timed(f"steady state ({len(report.STEADY_SPEEDS)} runs)",
                   lambda: m.steady_state(car, report.STEADY_SPEEDS, driver=driver))
    ramp = timed("constant radius, speed raised",
                 lambda: circle_ramp.ramp(car, report.RAMP_RADIUS))
    steps = timed(f"step steer ({len(report.STEP_SPEEDS)} runs)",
                  lambda: m.step_steer(car, report.STEP_SPEEDS, driver=driver))
    weave = timed(f"weave ({len(report.HALF_PERIODS)} runs)",
                  lambda: m.frequency_response(car, report.FREQUENCY_SPEED, report.HALF_PERIODS,
                                               driver=driver))
    critical = timed("critical speed (bisection)",
                     lambda: m.simulated_critical_speed(car, 2.0, 60.0, driver=driver)
                     if theory.critical_speed(car, 60.0) is not None else None)
    lane = timed("lane change (scan)", lambda: lane_change.highest_speed(
        car, report.LANE_LOW, report.LANE_HIGH, report.LANE_RESOLUTION))

    def table():
        r = report.CarReport("car", car, steady, steps, weave, critical, lane)
        r.ramp = ramp
        r.table = report.characteristics(r)
        return r

    r = timed("theory table", table)
    timed("figures and HTML", lambda: report.write_html([r], os.path.join(folder, "r.html")))
    return out


def spread(values):
    return f"{statistics.median(values):5.2f} s ({min(values):.2f} to {max(values):.2f})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--trace")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    cars = {"built-in": theory.Car(),
            "oversteering": theory.Car(cornering_front=5.6, cornering_rear=4.6)}
    every = sorted(os.sched_getaffinity(0))
    drivers = {  # (on one core, on every core)
        "Batch": (lambda: BatchDriver(1), lambda: BatchDriver(len(every))),
        "trace processes": (lambda: TraceDriver(args.trace, 1),
                            lambda: TraceDriver(args.trace, len(every))),
    }
    with tempfile.TemporaryDirectory() as folder:
        report._pyplot()  # matplotlib's import, once, outside the timings
        for name, car in cars.items():
            totals = {(kind, cores): [] for kind in drivers for cores in ("one", "every")}
            shares = {}
            for _ in range(args.rounds):  # the drivers in turn, so that a load hits both
                for kind, (one_core, every_core) in drivers.items():
                    os.sched_setaffinity(0, {every[0]})  # the trace runs inherit the one core
                    one = phases(car, one_core(), folder)
                    os.sched_setaffinity(0, every)
                    many = phases(car, every_core(), folder)
                    totals[kind, "one"].append(sum(one.values()))
                    totals[kind, "every"].append(sum(many.values()))
                    shares[kind] = one
            for kind in drivers:
                one, many = totals[kind, "one"], totals[kind, "every"]
                met = "met" if statistics.median(one) < AIM_ONE_CORE else "missed"
                print(f"{name}, runs on {kind}: one core {spread(one)} (aim under "
                      f"{AIM_ONE_CORE:g} s: {met}); {len(every)} cores {spread(many)}")
                last = shares[kind]
                for phase, seconds in last.items():
                    print(f"  {phase:32s} {seconds:6.2f} s on one core "
                          f"({100 * seconds / sum(last.values()):4.1f}%)")


if __name__ == "__main__":
    main()
