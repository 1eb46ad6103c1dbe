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
from .batch_driver import KEY_CODES
from .trace_driver import STEP

OFFSET = 3.5  # m, the offset lane's right-hand line left of the entry lane's
LENGTHS = (15.0, 30.0, 25.0, 25.0, 15.0)  # m: entry, change, offset lane, change back, exit
LEAD = 10.0  # m driven straight in the entry's line before the first cones
BODY_LENGTH = 3.0  # m, the built-in car's outline
BODY_WIDTH = 1.5
CHUNK = 12  # grid speeds driven together on one Batch; the scan stops at the first chunk that
# holds a failure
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


def _outline_many(x, y, heading, length, width):
    """The four corners (x, y) of each car's body outline about its reference point: arrays of
    (4, n), the corners in a fixed order."""
    fx = np.array([math.sin(h) for h in heading.tolist()])
    fy = np.array([math.cos(h) for h in heading.tolist()])
    rx, ry = fy, -fx
    corners = ((length / 2, width / 2), (length / 2, -width / 2),
               (-length / 2, width / 2), (-length / 2, -width / 2))
    return (np.array([x + a * fx + b * rx for a, b in corners]),
            np.array([y + a * fy + b * ry for a, b in corners]))


def drive(car, speed, **course_args):
    """One run through the course at `speed` m/s; a LaneChangeRun (see drive_many)."""
    return drive_many(car, [speed], **course_args)[0]


def drive_many(car, speeds, **course_args):
    """A run through the course at each of `speeds` m/s, all on one Batch; a LaneChangeRun each.
    `preview` (m) is the pure-pursuit driver's look-ahead, by default 0.35 s of travel and at
    least 3 m. A list given as `steering` gets, per run, the steer angles the driver set, one a
    tick from the first cones' approach on. A speed the rig cannot hold is a ManoeuvreError."""
    runs, errors = _drive_many(car, speeds, **course_args)
    for error in errors:
        if error is not None:
            raise error
    return runs


def _drive_many(car, speeds, body_length=BODY_LENGTH, body_width=BODY_WIDTH, preview=None,
                inset=None, steering=None):
    """(the runs, a ManoeuvreError or None for each: a speed the rig cannot hold)."""
    import rollvex  # the compiled module, for the closed-loop runs

    m._positive("the car's length", body_length, 20.0)
    lanes = course(body_width)
    speeds = [float(u) for u in speeds]
    n = len(speeds)
    if n == 0:
        return [], []
    rigs = [m.rig_car(car, u) for u in speeds]
    ramps = np.array([m.ramp_ticks(rig, u) for rig, u in zip(rigs, speeds)])
    start = ramps + int(round(m.SETTLE / STEP))  # the tick the course begins at
    try:
        batch = rollvex.Batch(n, trail=False, **{k: np.array([getattr(r, k) for r in rigs])
                                                for k in car.__dict__})
    except ValueError as e:  # a parameter the car file's rules refuse
        raise m.ManoeuvreError(str(e)) from None
    col = {name: i for i, name in enumerate(batch.fields)}
    obs = batch.observations
    end = lanes[2].end + body_length
    limit = np.array([int(10 * (end + LEAD) / u / STEP) + 1 for u in speeds])
    driver = _Driver(car, lanes, col, speeds, end, body_length, body_width, preview,
                     INSET if inset is None else inset, int((start + limit).max()) + 1)
    problems, errors = [None] * n, [None] * n
    x0, y0 = np.zeros(n), np.zeros(n)
    active = np.zeros(n, dtype=bool)
    over = np.zeros(n, dtype=bool)  # ended: through the course, a cone, a spin, out of time
    tick = 0
    while not over.all():
        # The rig: throttle 100 from the start, back to the holding 10 when the speed is reached.
        for code, count, at in ((KEY_CODES["up"], m.RAMP_KEYS, np.full(n, tick == 0)),
                                (KEY_CODES["down"], m.RAMP_KEYS - 1, ramps == tick)):
            if at.any():
                for _ in range(count):
                    batch.step(keys=np.where(at, code, -1), ticks=0)
        # The course begins once the speed has been held SETTLE seconds: LEAD m ahead, on the
        # line the car drives.
        begin = start == tick
        if begin.any():
            for i in np.nonzero(begin)[0]:
                got = math.hypot(obs[i, col["vx"]], obs[i, col["vy"]])
                if abs(got - speeds[i]) > m.SPEED_TOLERANCE * speeds[i]:
                    errors[i] = m.ManoeuvreError(f"cannot hold {speeds[i]} m/s: the car "
                                                 f"settled at {got:.4f} m/s")
                    problems[i] = str(errors[i])
                    over[i] = True
                else:
                    active[i] = True
            x0 = np.where(begin, obs[:, col["x"]], x0)
            y0 = np.where(begin, obs[:, col["y"]] + LEAD, y0)
        steer = obs[:, col["steer_angle"]].copy()  # a set to its own value changes nothing
        if active.any():
            ended = driver.step(tick, obs, active, x0, y0, problems, steer)
            ran_out = active & ~ended & (tick - start + 1 >= limit)
            for i in np.nonzero(ran_out)[0]:
                problems[i] = "did not reach the course's end"
            over |= ended | ran_out
            active &= ~over
        batch.step(ticks=1, steer=steer)
        tick += 1
    runs = []
    for i, (u, problem) in enumerate(zip(speeds, problems)):
        ticks = slice(start[i], start[i] + driver.points[i])
        runs.append(LaneChangeRun(u, problem is None, problem, driver.s[ticks, i].copy(),
                                  driver.e[ticks, i].copy(), lanes))
        if steering is not None:
            steering.append(driver.steer[ticks, i][:driver.steered[i]].tolist())
    return runs, errors


class _Driver:
    """The pure-pursuit driver of every car of a batch, its path and its steering by tick."""

    def __init__(self, car, lanes, col, speeds, end, body_length, body_width, preview, inset,
                 ticks):
        n = len(speeds)
        self.car, self.lanes, self.col, self.end, self.inset = car, lanes, col, end, inset
        self.length, self.width = body_length, body_width
        self.look = np.array([preview if preview is not None else max(3.0, 0.35 * u)
                              for u in speeds])
        self.s, self.e, self.steer = (np.zeros((ticks, n)) for _ in range(3))
        self.points = np.zeros(n, dtype=int)  # the path's points so far
        self.steered = np.zeros(n, dtype=int)  # the steer angles set so far

    def step(self, tick, obs, active, x0, y0, problems, steer):
        """One tick of the driver for the active cars: their path recorded, the steer angle of
        those that go on set in `steer`; which of them ended (through the course, a spin, a
        cone), with the problem of those that failed."""
        col, idx = self.col, np.nonzero(active)[0]
        px, py = obs[idx, col["x"]], obs[idx, col["y"]]
        s, e = py - y0[idx], x0[idx] - px
        self.s[tick, idx], self.e[tick, idx] = s, e
        self.points[idx] += 1
        going = s <= self.end
        sideslip, forward = obs[idx, col["sideslip"]], obs[idx, col["forward_speed"]]
        vx, vy = obs[idx, col["vx"]], obs[idx, col["vy"]]
        spun = going & ((np.abs(sideslip) > math.pi / 6) | (forward <= 0.0))
        for k in np.nonzero(spun)[0]:
            problems[idx[k]] = f"spun at {math.hypot(vx[k], vy[k]):.1f} m/s"
        going &= ~spun
        cx, cy = _outline_many(px, py, obs[idx, col["heading"]], self.length, self.width)
        cs, ce = cy - y0[idx], x0[idx] - cx
        hit = np.zeros((4, len(idx)), dtype=bool)
        for lane in self.lanes:
            hit |= (lane.start <= cs) & (cs <= lane.end) & ~((lane.right <= ce) & (ce <= lane.left))
        for k in np.nonzero(going & hit.any(axis=0))[0]:
            last = np.nonzero(hit[:, k])[0][-1]  # the last corner out of its lane names it
            problems[idx[k]] = f"hit a cone at {cs[last, k]:.1f} m"
            going[k] = False
        # Pure pursuit: the arc through the reference point and the centre line's point `look`
        # ahead, turned into a steer angle by the kinematic relation delta = atan(L kappa).
        ts = s + self.look[idx]
        tx, ty = x0[idx] - centre_line(self.lanes, ts, self.inset), y0[idx] + ts
        dx, dy = tx - px, ty - py
        # Along and across the velocity, not the heading: the body's sideslip would otherwise
        # read as an error of the path and the driver would chase it.
        v = np.array([math.hypot(a, b) for a, b in zip(vx.tolist(), vy.tolist())])
        fx, fy = vx / v, vy / v
        ahead = dx * fx + dy * fy
        right = dx * fy - dy * fx
        kappa = 2.0 * right / (ahead * ahead + right * right)
        on = idx[going]
        turn = [max(-m.FULL_LOCK, min(m.FULL_LOCK, math.atan(self.car.wheelbase * k)))
                for k in kappa[going].tolist()]
        steer[on] = turn
        self.steer[tick, on] = turn
        self.steered[on] += 1
        ended = np.zeros(len(active), dtype=bool)
        ended[idx[~going]] = True
        return ended


@dataclass(frozen=True)
class LaneChangeResult:
    speed: float  # m/s, the highest entry speed found to pass; None when even `low` fails
    resolution: float  # m/s: `speed + resolution` failed (or is above `high`)
    best: LaneChangeRun  # the run at `speed` (or at `low` when it failed)
    failed: LaneChangeRun  # the first failing run, None when every speed up to `high` passed
    problem: str = None


def highest_speed(car, low=5.0, high=30.0, resolution=0.25, **course_args):
    """The highest entry speed (m/s) on the grid low, low + resolution, ... up to `high` below
    which every grid speed passes: the speeds are driven CHUNK at a time on one Batch, in
    order up to the first that fails.
    A driven course's pass/fail boundary need not be single (a car that fails at 10.5 m/s may
    pass again at 11 m/s, its driver's timing falling differently), so a bisection could land
    on a pass above a failure; the scan cannot."""
    m._positive("the resolution", resolution, 10.0)
    if not low < high:
        raise m.ManoeuvreError(f"the speed range {low} to {high} m/s is empty")
    grid = [low + k * resolution
            for k in range(int(math.floor((high - low) / resolution + 1e-9)) + 1)]
    best = None
    for first in range(0, len(grid), CHUNK):
        runs, errors = _drive_many(car, grid[first:first + CHUNK], **course_args)
        for run, error in zip(runs, errors):
            if error is not None:
                raise error
            if not run.passed:
                if best is None:
                    return LaneChangeResult(None, resolution, run, run,
                                            f"fails at the lowest speed {low:g} m/s: "
                                            f"{run.problem}")
                return LaneChangeResult(best.speed, resolution, best, run)
            best = run
    return LaneChangeResult(best.speed, resolution, best, None)
