"""Steady-state circular driving at a constant radius with the speed raised slowly: a closed-loop
driver on the continuous steering holds the car on the circle while a speed controller on the
continuous throttle raises the lateral acceleration at a constant rate, until the car can no
longer hold the radius (it runs wide past full lock or the tyres' limit, or it spins).

Several cars (each its own parameters and radius) are driven at once on one rollvex.Batch,
the drivers vectorised with NumPy across the cars. Each car is its own rig: its traction is
scaled as the stepped manoeuvres' rig scales it (manoeuvres.rig_car) so that throttle 10 holds
TOP_SPEED on a straight line, which leaves the throttle the authority to raise the speed
against the turn's drag at every lateral acceleration the tyres allow.

The ramp: the target speed is sqrt(R a(t)) with a(t) rising at RAMP_RATE m/s^2 per second
from START_ACCELERATION. It is quasi-steady because the car's own lateral dynamics settle
within about 0.3 s (the step steer's time to 90%) and the driver's loops within a second or
two, while the steer the circle needs changes by only K * RAMP_RATE per second (K the
understeer gradient, under 0.0004 rad/s for the example cars). What lags is the body: as the
speed rises the sideslip falls, so the body turns faster than the path by the sideslip's rate,
and the yaw rate must rise with the speed, which takes a yaw moment; both need a little more
steer than the steady turn at the same speed, in proportion to the ramp rate (halving it
halves them): up to 1 mrad past 9 m/s at 0.1 m/s^2 per second, 0.03 to 0.06 deg/g on the
understeer gradient.
"""

import math
from dataclasses import dataclass

import numpy as np

from . import manoeuvres as m
from . import theory
from .trace_driver import STEP

RAMP_RATE = 0.1  # m/s^2 of lateral acceleration per second
SLOWEST_RATE = 0.01  # m/s^2 per second: an hour's ramp for the tyres' limit of 3.5 g
START_ACCELERATION = 0.5  # m/s^2: the speed on the circle where the ramp begins
RUN_UP = 4.0  # s straight ahead at the start speed before the turn-in
SETTLE = 4.0  # s on the circle at the start speed before the ramp
TOP_SPEED = 60.0  # m/s, the speed the rig's throttle 10 holds on a straight line
SAMPLE = 0.5  # s: a point is the mean over this long
SPEED_TIME = 1.0  # s, the speed controller's time constant
PREVIEW_TIME = 1.2  # s of travel, at least MIN_PREVIEW m: the path loop's distance
MIN_PREVIEW = 4.0  # m, or half the radius where that is less
INTEGRAL_TIME = 3.0  # s: the steer's integral of the radial error
DAMPING = 1.6  # twice the path loop's damping ratio
UPDATE_TICKS = 2  # ticks between the drivers' updates (50 Hz), the controls held between
LOST = 0.02  # of the radius (and at least 0.5 m): off the circle by more, the car has left it


@dataclass(frozen=True)
class CircleRamp:
    radius: float  # m
    points: list  # manoeuvres.SteadyPoint, one per SAMPLE seconds of the ramp on the circle
    limit: float  # m/s^2: the highest lateral acceleration held on the circle; None: not found
    limit_speed: float  # m/s at the limit
    end: str  # how the ramp ended: "left the circle at 17.3 m/s", "spun at 18.4 m/s"
    problem: str = None  # why there is no limit (the speed could not be raised, a time limit)
    # Every update of the drivers on the ramp, a row each: lateral acceleration V^2 / rho (m/s^2,
    # rho the distance from the circle's centre), yaw rate (rad/s), speed V (m/s), sideslip
    # (rad), steer angle (rad), distance outside the circle (m).
    updates: np.ndarray = None


def _check(car, radius):
    m._positive("the radius", radius, 1e4)
    kinematic = math.atan(car.wheelbase / radius)
    if kinematic > m.FULL_LOCK:
        raise m.ManoeuvreError(
            f"cannot hold a {radius:g} m circle at any speed: it needs a steer angle of "
            f"{kinematic:.3f} rad even at walking pace, beyond full lock ({m.FULL_LOCK:.3f})")
    top = car.lateral_limit * theory.GRAVITY * 1.5  # m/s^2: beyond the axles' force limit
    if math.sqrt(radius * top) > 2.0 * TOP_SPEED:
        raise m.ManoeuvreError(f"a {radius:g} m circle needs speeds beyond the rig's "
                               f"{2.0 * TOP_SPEED:g} m/s")
    if car.rolling_resistance * TOP_SPEED + car.drag * TOP_SPEED**2 <= 0.0:
        raise m.ManoeuvreError("cannot raise the speed on the circle: the car has neither "
                               "rolling resistance nor drag to scale the rig's throttle by")


def ramps(cars, radii, ramp_rate=RAMP_RATE, record=None):
    """One CircleRamp per car, each on its radius (m), driven together on one Batch. A list
    given as `record` gets, per car, its drive up to its end: the observations before each
    update of the drivers and the (steer, throttle) set then, as arrays."""
    import rollvex  # the compiled module

    cars, radii = list(cars), [float(r) for r in np.broadcast_to(radii, (len(cars),))]
    m._positive("the ramp rate", ramp_rate, 10.0)
    if ramp_rate < SLOWEST_RATE:  # the drive is kept in memory, a row an update
        raise m.ManoeuvreError(f"a ramp rate of {ramp_rate:g} m/s^2 per second is below "
                               f"{SLOWEST_RATE:g}")
    if not cars:
        return []
    for car, radius in zip(cars, radii):
        _check(car, radius)
    rigs = [m.rig_car(car, TOP_SPEED) for car in cars]
    n = len(cars)
    keys = rigs[0].__dict__.keys()
    try:
        batch = rollvex.Batch(n, trail=False,
                              **{k: np.array([getattr(r, k) for r in rigs]) for k in keys})
    except ValueError as e:  # a parameter the car file's rules refuse
        raise m.ManoeuvreError(str(e)) from None
    col = {name: i for i, name in enumerate(batch.fields)}
    obs = batch.observations
    radius = np.array(radii)
    wheelbase = np.array([c.wheelbase for c in cars])
    mass = np.array([c.mass for c in cars])
    rolling = np.array([c.rolling_resistance for c in cars])
    drag = np.array([c.drag for c in cars])
    per_unit = np.array([r.traction_per_unit for r in rigs])
    limit_top = np.array([c.lateral_limit * theory.GRAVITY * 1.5 for c in cars])
    ramp_time = (limit_top - START_ACCELERATION) / ramp_rate  # s: the ramp never ends earlier
    lost = np.maximum(0.5, LOST * radius)
    shortest = np.minimum(MIN_PREVIEW, 0.5 * radius)  # m: a preview inside a small circle

    dt = UPDATE_TICKS * STEP  # s between updates
    speed_gain = dt * mass / (SPEED_TIME * SPEED_TIME * per_unit)  # throttle per m/s an update
    steer_gain = dt * wheelbase / INTEGRAL_TIME  # rad per m of radial error an update, / preview^2
    ix, iy, ivx, ivy = col["x"], col["y"], col["vx"], col["vy"]
    ibeta, iforward = col["sideslip"], col["forward_speed"]

    cx, cy = np.zeros(n), np.zeros(n)  # m, the circle's centre, set at the turn-in
    integral = np.zeros(n)  # rad, the steer's integral part
    speed_integral = np.zeros(n)  # throttle units
    phase = np.zeros(n, dtype=int)  # 0 run-up, 1 settle on the circle, 2 ramp, 3 ended
    since = np.zeros(n)  # s in the phase
    saturated = np.zeros(n)  # s the throttle has been at 100 while short of the target
    ends, problems = [None] * n, [None] * n
    stops = np.zeros(n, dtype=int)  # the update at which each car's ramp ended
    total = int(math.ceil((RUN_UP + SETTLE + ramp_time.max() + 10.0) / dt))
    rows = np.empty((total, n, obs.shape[1]))
    controls = np.empty((total, n, 2)) if record is not None else None
    errors = np.empty((total, n))
    phases = np.empty((total, n), dtype=int)
    t = 0
    while t < total and (phase != 3).any():
        vx, vy = obs[:, ivx], obs[:, ivy]
        speed = np.sqrt(vx * vx + vy * vy)
        ramping = phase == 2
        accel = START_ACCELERATION + ramp_rate * since * ramping
        target = np.sqrt(radius * accel)
        target_rate = (0.5 * ramp_rate) * radius * ramping / target

        # Throttle: the resistance at the target speed, the target's own acceleration, a
        # proportional term of time constant SPEED_TIME and its integral (the turn's drag). The
        # integral only while it can act: not against a throttle held at 0 or 100, nor in the
        # run-up from rest, whose large error would wind it up.
        error = target - speed
        throttle = (rolling * target + drag * target * target + mass * target_rate
                    + mass * error / SPEED_TIME) / per_unit + speed_integral
        acting = ((throttle > 0.0) | (error > 0.0)) & ((throttle < 100.0) | (error < 0.0))
        speed_integral += speed_gain * error * (acting & (np.abs(error) < 0.1 * target))
        throttle = throttle.clip(0.0, 100.0)
        saturated = (saturated + dt) * ((throttle >= 100.0) & (error > 0.02 * target))

        # The turn-in: the circle's centre `radius` m to the car's right.
        turn_in = (phase == 0) & (since >= RUN_UP) & (np.abs(error) < 0.01 * target)
        for i in np.nonzero(turn_in)[0]:
            heading = float(obs[i, col["heading"]])
            cx[i] = obs[i, ix] + radius[i] * math.cos(heading)
            cy[i] = obs[i, iy] - radius[i] * math.sin(heading)
            phase[i], since[i] = 1, 0.0

        # Steering on the circle: curvature from the radial error and the velocity's outward
        # part, a second-order path loop of natural frequency V / preview; the integral of the
        # radial error supplies the steer beyond the kinematic angle (the understeer).
        ox, oy = obs[:, ix] - cx, obs[:, iy] - cy
        rho = np.sqrt(ox * ox + oy * oy)
        outward = (vx * ox + vy * oy) / np.maximum(rho * speed, 1e-9)
        e = rho - radius
        inverse = 1.0 / np.maximum(shortest, PREVIEW_TIME * speed)  # 1/m, of the preview
        kappa = 1.0 / radius + e * inverse * inverse + DAMPING * outward * inverse
        circling = (phase == 1) | ramping
        steer = np.arctan(wheelbase * kappa) + integral
        integral += steer_gain * e * inverse * inverse * (circling & (np.abs(steer) < m.FULL_LOCK))
        steer = steer.clip(-m.FULL_LOCK, m.FULL_LOCK) * circling

        spun = circling & ((np.abs(obs[:, ibeta]) > math.pi / 6) | (obs[:, iforward] <= 0.0))
        left = ramping & (np.abs(e) > lost)
        stuck = ramping & (saturated > 2.0)
        timed_out = ramping & (since > ramp_time)
        ending = spun | left | stuck | timed_out
        if ending.any():
            for i in np.nonzero(ending)[0]:
                if spun[i]:
                    ends[i] = f"spun at {speed[i]:.1f} m/s"
                elif left[i]:
                    ends[i] = f"left the circle at {speed[i]:.1f} m/s"
                elif stuck[i]:
                    ends[i] = problems[i] = (f"the speed could not be raised past "
                                             f"{speed[i]:.1f} m/s")
                else:
                    ends[i] = problems[i] = (f"still on the circle at {accel[i]:.1f} m/s^2, "
                                             "past the axles' force limit")
                phase[i], stops[i] = 3, t
        rows[t], errors[t], phases[t] = obs, e, phase
        if record is not None:
            controls[t] = np.stack([steer, throttle], axis=1)
        settled = (phase == 1) & (since >= SETTLE)
        phase += settled
        since = (since + dt) * ~settled
        batch.step(ticks=UPDATE_TICKS, steer=steer, throttle=throttle)
        t += 1
    if record is not None:
        record.extend((rows[:stops[i] or t, i], controls[:stops[i] or t, i]) for i in range(n))
    out = []
    per_sample = int(round(SAMPLE / dt))
    for i in range(n):
        at = np.nonzero(phases[:t, i] == 2)[0]
        o, e = rows[at, i], errors[at, i]
        v = np.sqrt(o[:, ivx] ** 2 + o[:, ivy] ** 2)
        data = np.stack([v * v / (radius[i] + e), o[:, col["angular_velocity"]], v,
                         o[:, ibeta], o[:, col["steer_angle"]], e], axis=1)
        # Whole samples up to the end, the last rows before it (the car already leaving) left
        # out: a limit is a lateral acceleration the car held for SAMPLE seconds.
        k = len(data) // per_sample
        if ends[i] is not None and problems[i] is None:
            k -= 1
        points = []
        for j in range(max(0, k)):
            a_y, r, v_mean, beta, delta, _ = data[j * per_sample:(j + 1) * per_sample].mean(axis=0)
            points.append(m.SteadyPoint(float(v_mean), float(a_y), float(r), float(beta),
                                        float(delta)))
        if ends[i] is None:
            ends[i] = problems[i] = "the ramp did not end"
        best = max(points, key=lambda p: abs(p.lateral_acceleration), default=None)
        if problems[i] is not None or best is None:
            out.append(CircleRamp(float(radius[i]), points, None, None, ends[i],
                                  problems[i] or "no sample held on the circle", data))
        else:
            out.append(CircleRamp(float(radius[i]), points, abs(best.lateral_acceleration),
                                  best.speed, ends[i], None, data))
    return out


def ramp(car, radius, ramp_rate=RAMP_RATE):
    """The CircleRamp of one car on a circle of `radius` m."""
    return ramps([car], [radius], ramp_rate)[0]
