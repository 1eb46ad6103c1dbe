"""The double lane change: a course of cones driven by a pure-pursuit driver on the continuous
steering, and the search for the highest entry speed at which the car's outline stays in the
lanes.

The course is the usual severe lane change's layout for a car of width W (m): an entry lane
15 m long and 1.1 W + 0.25 m wide, 30 m to change lanes, an offset lane 25 m long and
1.2 W + 0.25 m wide whose right-hand cones stand 3.5 m to the left of the entry lane's, 25 m to
change back, and an exit lane 15 m long and 1.3 W + 0.25 m wide on the entry lane's right-hand
line. The car enters at the held speed and keeps the holding throttle through the course.

Course frame: s (m) along the car's heading at the entry, e (m) to the left of the entry lane's
centre line. The run steps the rollvex module's Car tick by tick: the driver needs the state.
"""

import math
from dataclasses import dataclass

import numpy as np

from . import manoeuvres as m
from .trace_driver import STEP

OFFSET = 3.5  # m, the offset lane's right-hand line left of the entry lane's
LENGTHS = (15.0, 30.0, 25.0, 25.0, 15.0)  # m: entry, change, offset lane, change back, exit
LEAD = 10.0  # m driven straight in the entry's line before the first cones
BODY_LENGTH = 3.0  # m, the built-in car's outline
BODY_WIDTH = 1.5
INSET = 1.0  # m: the driver's line is in a lane's middle this far before and after its cones


@dataclass(frozen=True)
class Lane:
    start: float  # m along the course
    end: float
    right: float  # m, the lane's right-hand line (e)
    left: float  # m, its left-hand line


def course(width):
    """The three lanes of the course for a car `width` m wide, from s = 0 at the first cones."""
    m._positive("the car's width", width, 10.0)
    w1, w3, w5 = 1.1 * width + 0.25, 1.2 * width + 0.25, 1.3 * width + 0.25
    right = -w1 / 2
    s = np.cumsum((0.0,) + LENGTHS)
    return (Lane(s[0], s[1], right, right + w1),
            Lane(s[2], s[3], right + OFFSET, right + OFFSET + w3),
            Lane(s[4], s[5], right, right + w5))


def centre_line(lanes, s, inset=0.0):
    """e (m) of the driver's reference at s: each lane's middle, joined across the changes by a
    half cosine (a smooth S whose curvature a car can follow) that starts `inset` m after one
    lane and ends `inset` m before the next, so that a whole car body is in line at the cones."""
    mids = [(lane.left + lane.right) / 2 for lane in lanes]
    s = np.asarray(s, dtype=float)
    e = np.full_like(s, mids[0])
    for (a, b), (ea, eb) in (((lanes[0].end + inset, lanes[1].start - inset), (mids[0], mids[1])),
                             ((lanes[1].end + inset, lanes[2].start - inset), (mids[1], mids[2]))):
        t = np.clip((s - a) / (b - a), 0.0, 1.0)
        e = np.where(s >= a, ea + (eb - ea) * (1 - np.cos(math.pi * t)) / 2, e)
    return e


@dataclass(frozen=True)
class LaneChangeRun:
    speed: float  # m/s at the first cones
    passed: bool
    problem: str  # None when passed: "hit a cone at 43.2 m", "spun at 23.4 m/s"
    s: np.ndarray  # m, the path of the reference point in the course frame
    e: np.ndarray
    lanes: tuple


def _outline(x, y, heading, length, width):
    """The four corners (x, y) of the body outline about the reference point."""
    fx, fy = math.sin(heading), math.cos(heading)
    rx, ry = fy, -fx
    return [(x + a * fx + b * rx, y + a * fy + b * ry)
            for a, b in ((length / 2, width / 2), (length / 2, -width / 2),
                         (-length / 2, width / 2), (-length / 2, -width / 2))]


def _new_car(car):
    import rollvex  # the compiled module, only for the closed-loop runs

    return rollvex.Car(**{k: v for k, v in car.__dict__.items()})


def drive(car, speed, body_length=BODY_LENGTH, body_width=BODY_WIDTH, preview=None, inset=None):
    """One run through the course at `speed` m/s; a LaneChangeRun. `preview` (m) is the
    pure-pursuit driver's look-ahead, by default 0.35 s of travel and at least 3 m."""
    m._positive("the car's length", body_length, 20.0)
    lanes = course(body_width)
    rig = m.rig_car(car, speed)
    ramp = m.ramp_ticks(rig, speed)
    sim = _new_car(rig)
    sim.key("up", m.RAMP_KEYS)
    sim.tick(ramp)
    sim.key("down", m.RAMP_KEYS - 1)
    sim.tick(int(round(m.SETTLE / STEP)))
    state = sim.state_dict()
    got = math.hypot(state["vx"], state["vy"])
    if abs(got - speed) > m.SPEED_TOLERANCE * speed:
        raise m.ManoeuvreError(f"cannot hold {speed} m/s: the car settled at {got:.4f} m/s")
    # The course starts LEAD m ahead, on the line the car drives.
    x0, y0 = state["x"], state["y"] + LEAD
    look = preview if preview is not None else max(3.0, 0.35 * speed)
    end = lanes[2].end + body_length
    inset = INSET if inset is None else inset
    path_s, path_e = [], []
    problem = None
    for _ in range(int(10 * (end + LEAD) / speed / STEP) + 1):
        px, py, h = state["x"], state["y"], state["heading"]
        s, e = py - y0, x0 - px
        path_s.append(s)
        path_e.append(e)
        if s > end:
            break
        if abs(state["sideslip"]) > math.pi / 6 or state["forward_speed"] <= 0.0:
            problem = f"spun at {math.hypot(state['vx'], state['vy']):.1f} m/s"
            break
        for cx, cy in _outline(px, py, h, body_length, body_width):
            cs, ce = cy - y0, x0 - cx
            for lane in lanes:
                if lane.start <= cs <= lane.end and not lane.right <= ce <= lane.left:
                    problem = f"hit a cone at {cs:.1f} m"
        if problem is not None:
            break
        # Pure pursuit: the arc through the reference point and the centre line's point `look`
        # ahead, turned into a steer angle by the kinematic relation delta = atan(L kappa).
        ts = s + look
        tx, ty = x0 - float(centre_line(lanes, ts, inset)), y0 + ts
        dx, dy = tx - px, ty - py
        # Along and across the velocity, not the heading: the body's sideslip would otherwise
        # read as an error of the path and the driver would chase it.
        v = math.hypot(state["vx"], state["vy"])
        fx, fy = state["vx"] / v, state["vy"] / v
        ahead = dx * fx + dy * fy
        right = dx * fy - dy * fx
        kappa = 2.0 * right / (ahead * ahead + right * right)
        steer = max(-m.FULL_LOCK, min(m.FULL_LOCK, math.atan(car.wheelbase * kappa)))
        sim.set(steer=steer)
        sim.tick(1)
        state = sim.state_dict()
    else:
        problem = "did not reach the course's end"
    return LaneChangeRun(speed, problem is None, problem, np.array(path_s), np.array(path_e),
                         lanes)


@dataclass(frozen=True)
class LaneChangeResult:
    speed: float  # m/s, the highest entry speed found to pass; None when even `low` fails
    resolution: float  # m/s: `speed + resolution` failed (or is above `high`)
    best: LaneChangeRun  # the run at `speed` (or at `low` when it failed)
    failed: LaneChangeRun  # the first failing run, None when every speed up to `high` passed
    problem: str = None


def highest_speed(car, low=5.0, high=30.0, resolution=0.25, **course_args):
    """The highest entry speed (m/s) on the grid low, low + resolution, ... up to `high` below
    which every grid speed passes: the speeds are driven in turn up to the first that fails.
    A driven course's pass/fail boundary need not be single (a car that fails at 10.5 m/s may
    pass again at 11 m/s, its driver's timing falling differently), so a bisection could land
    on a pass above a failure; the scan cannot."""
    m._positive("the resolution", resolution, 10.0)
    if not low < high:
        raise m.ManoeuvreError(f"the speed range {low} to {high} m/s is empty")
    best = None
    for k in range(int(math.floor((high - low) / resolution + 1e-9)) + 1):
        run = drive(car, low + k * resolution, **course_args)
        if not run.passed:
            if best is None:
                return LaneChangeResult(None, resolution, run, run,
                                        f"fails at the lowest speed {low:g} m/s: {run.problem}")
            return LaneChangeResult(best.speed, resolution, best, run)
        best = run
    return LaneChangeResult(best.speed, resolution, best, None)
