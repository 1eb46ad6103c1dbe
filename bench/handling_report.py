#!/usr/bin/python3
# The full handling report of one car, on one core and on every core, and where its time goes.
# By hand: bench/handling_report.py [--trace PATH] [--car FILE]; not a test.
"""Prints the wall time of a full report (steady state, step steer, weave, critical speed, the
figures and the HTML) of the built-in car and of an oversteering one (which adds the critical
speed's bisection), pinned to one core and then on every core, with the aim beside it, and the
share of each phase on one core."""

import argparse
import os
import sys
import tempfile
import time

# The source tree's package, unless PYTHONPATH names one (the build's python/ folder, whose
# compiled module the lane change needs).
if not os.environ.get("PYTHONPATH"):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "python"))

from rollvex.handling import lane_change  # noqa: E402
from rollvex.handling import manoeuvres as m  # noqa: E402
from rollvex.handling import report, theory  # noqa: E402
from rollvex.handling.trace_driver import TraceDriver  # noqa: E402

AIM_ONE_CORE = 10.0  # s


def phases(car, driver, folder):
    """Seconds per phase of one report."""
    out = {}
    t = time.perf_counter()
    steady = m.steady_state(car, report.STEADY_SPEEDS, driver=driver)
    out[f"steady state ({len(report.STEADY_SPEEDS)} runs)"] = time.perf_counter() - t
    t = time.perf_counter()
    steps = m.step_steer(car, report.STEP_SPEEDS, driver=driver)
    out[f"step steer ({len(report.STEP_SPEEDS)} runs)"] = time.perf_counter() - t
    t = time.perf_counter()
    weave = m.frequency_response(car, report.FREQUENCY_SPEED, report.HALF_PERIODS, driver=driver)
    out[f"weave ({len(report.HALF_PERIODS)} runs)"] = time.perf_counter() - t
    t = time.perf_counter()
    critical = None
    if theory.critical_speed(car, 60.0) is not None:
        critical = m.simulated_critical_speed(car, 2.0, 60.0, driver=driver)
    out["critical speed (bisection)"] = time.perf_counter() - t
    t = time.perf_counter()
    try:
        lane = lane_change.highest_speed(car, report.LANE_LOW, report.LANE_HIGH,
                                         report.LANE_RESOLUTION)
        out[f"lane change (scan to {lane.failed and lane.failed.speed} m/s)"] = (
            time.perf_counter() - t)
    except ImportError:  # the source tree's package, without the compiled module
        lane = None
        out["lane change: not driven, no compiled module on the path"] = 0.0
    t = time.perf_counter()
    r = report.CarReport("car", car, steady, steps, weave, critical, lane)
    r.table = report.characteristics(r)
    out["theory table"] = time.perf_counter() - t
    t = time.perf_counter()
    report.write_html([r], os.path.join(folder, "report.html"))
    out["figures and HTML"] = time.perf_counter() - t
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--trace")
    args = parser.parse_args()
    cars = {"built-in": theory.Car(),
            "oversteering": theory.Car(cornering_front=5.6, cornering_rear=4.6)}
    every = sorted(os.sched_getaffinity(0))
    with tempfile.TemporaryDirectory() as folder:
        report._pyplot()  # matplotlib's import, once, outside the timings
        for name, car in cars.items():
            os.sched_setaffinity(0, {every[0]})  # the trace runs inherit the one core
            one = phases(car, TraceDriver(args.trace, 1), folder)
            os.sched_setaffinity(0, every)
            many = phases(car, TraceDriver(args.trace, len(every)), folder)
            total_one, total_many = sum(one.values()), sum(many.values())
            print(f"{name}: one core {total_one:.2f} s (aim under {AIM_ONE_CORE:g} s: "
                  f"{'met' if total_one < AIM_ONE_CORE else 'missed'}), "
                  f"{len(every)} cores {total_many:.2f} s, speed-up {total_one / total_many:.2f}")
            for phase, seconds in one.items():
                print(f"  {phase:28s} {seconds:6.2f} s on one core ({100 * seconds / total_one:4.1f}%)"
                      f", {many[phase]:6.2f} s on {len(every)}")


if __name__ == "__main__":
    main()
