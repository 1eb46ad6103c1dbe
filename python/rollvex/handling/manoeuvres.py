"""The handling manoeuvres, driven open-loop by key scripts on the real car model.

The steering keys move the steer angle in steps of pi/32 and the throttle in steps of 10, so
the rig holds a speed the way a test driver's cruise control would: it scales the car's
traction_per_unit so that throttle 10 balances the resistance at the wanted speed (the traction
enters only the forward force, never the lateral or yaw balance), ramps up at throttle 100 and
drops to 10 when the speed is reached. Every run starts from rest at the origin, heading north.
"""

import math
from dataclasses import dataclass, replace

import numpy as np

from . import theory
from .batch_driver import default_driver
from .trace_driver import STEER_STEP, STEP, DriveError

HOLD_LEVEL = 10  # throttle that holds the rig's speed
RAMP_KEYS = 10  # throttle 100 for the ramp
SETTLE = 4.0  # s at the held speed before a manoeuvre begins
# rad: the largest steer angle the keys and the set command reach, the float that the key
# handler's nine steps of pi/32 add up to (a little below 9 pi/32 rounded to a float).
FULL_LOCK = 0.883572876
SPEED_TOLERANCE = 0.01  # relative: the held speed must be this close to the wanted one; the
# results are taken at the speed the car really has


class ManoeuvreError(Exception):
    """A manoeuvre that cannot be run on this car (a speed it cannot reach, a bad request)."""


def _positive(name, value, top=None):
    if not (isinstance(value, (int, float)) and math.isfinite(value) and value > 0):
        raise ManoeuvreError(f"{name} must be a positive finite number, not {value!r}")
    if top is not None and value > top:
        raise ManoeuvreError(f"{name} of {value} is above {top}")


def rig_car(car, speed):
    """The car with the traction that holds `speed` (m/s) at throttle 10 on a straight line."""
    _positive("the speed", speed, 200.0)
    resistance = car.rolling_resistance * speed + car.drag * speed * speed
    if resistance <= 0.0:
        raise ManoeuvreError(f"cannot hold {speed} m/s: the car has neither rolling resistance "
                             "nor drag to balance the throttle against")
    return replace(car, traction_per_unit=resistance / HOLD_LEVEL)


def ramp_ticks(car, speed):
    """Ticks at throttle 100 until the straight-line speed first reaches `speed`."""
    traction = car.traction_per_unit * HOLD_LEVEL * RAMP_KEYS
    u = 0.0
    for tick in range(1, 100001):
        u += STEP * (traction - car.rolling_resistance * u - car.drag * u * abs(u)) / car.mass
        if u >= speed:
            return tick
    raise ManoeuvreError(f"cannot reach {speed} m/s within 1000 s")


def speed_script(car, speed):
    """The script that brings the rig car to `speed` and holds it for SETTLE seconds, and the
    tick at which it is held."""
    ramp = ramp_ticks(car, speed)
    settle = int(round(SETTLE / STEP))
    script = (f"key up {RAMP_KEYS}\ntick {ramp}\nkey down {RAMP_KEYS - 1}\ntick {settle}\n")
    return script, ramp + settle


@dataclass(frozen=True)
class Spin:
    """Where a run lost the car: moving sideways or backwards in its own frame."""

    time: float  # s after the manoeuvre began
    speed: float  # m/s, the speed over ground as the car began to go

    def __str__(self):
        return f"spun at {self.speed:.1f} m/s"


def find_spin(trace, start):
    """The first row past `start` with the car moving sideways or backwards, as a Spin."""
    beta = trace["sideslip"][start:]
    spun = np.nonzero((np.abs(beta) > math.pi / 2) | (trace["forward_speed"][start:] <= 0))[0]
    if len(spun) == 0:
        return None
    # The speed where the sideslip first passed 30 degrees: the car was still driving then.
    going = np.nonzero(np.abs(beta) > math.pi / 6)[0]
    at = start + int(going[0] if len(going) else spun[0])
    speed = math.hypot(trace["vx"][at], trace["vy"][at])
    return Spin(time=(at - start) * STEP, speed=speed)


def unsettled(yaw_rate, within):
    """A problem text when the yaw rate still moves by more than 1% of its mean."""
    mean = float(np.mean(yaw_rate))
    if np.ptp(yaw_rate) <= 0.01 * abs(mean):
        return None
    return f"no steady yaw rate within {within:.1f} s"


def _held_speed(trace, held, speed):
    got = math.hypot(trace["vx"][held - 1], trace["vy"][held - 1])
    if abs(got - speed) > SPEED_TOLERANCE * speed:
        raise ManoeuvreError(f"cannot hold {speed} m/s: the car settled at {got:.4f} m/s")
    return got


def _steer_keys(angle):
    keys = int(round(angle / STEER_STEP))
    if keys < 1 or keys > 9 or abs(keys * STEER_STEP - angle) > 1e-6:
        raise ManoeuvreError(f"a steer angle of {angle} rad is not k pi/32 for k = 1 to 9, "
                             "which the keys reach")
    return keys


def _steered_runs(car, speeds, steer_angle, seconds, driver):
    """For each speed: held there, then steered to steer_angle for `seconds`; (speed, the first
    steered row, the trace) each, the runs batched."""
    keys = _steer_keys(steer_angle)
    driver = driver or default_driver()
    jobs, starts = [], []
    for u in speeds:
        rig = rig_car(car, u)
        script, held = speed_script(rig, u)
        jobs.append((rig, script + f"key right {keys}\ntick {int(round(seconds / STEP))}\n"))
        starts.append(held)
    return zip(speeds, starts, driver.run_many(jobs))


# --- Steady-state circular driving, constant steer angle, stepped speeds -------------------------


@dataclass(frozen=True)
class SteadyPoint:
    speed: float  # m/s over ground, steady
    lateral_acceleration: float  # m/s^2, speed times yaw rate
    yaw_rate: float  # rad/s
    sideslip: float  # rad
    steer_angle: float  # rad
    problem: str = None  # why the point has no values: "spun at 23.4 m/s", not steady


def steady_state(car, speeds, steer_angle=STEER_STEP, hold=10.0, driver=None):
    """Constant steer angle at stepped speeds: one circle per speed, judged over its last second.
    A point where the car spun or had not settled carries the problem and no values."""
    _positive("the hold time", hold, 600.0)
    points = []
    for u, held, trace in _steered_runs(car, speeds, steer_angle, hold, driver):
        _held_speed(trace, held, u)
        last = slice(-int(round(1.0 / STEP)), None)
        problem = find_spin(trace, held) or unsettled(trace["angular_velocity"][last], hold)
        if problem is not None:
            points.append(SteadyPoint(math.nan, math.nan, math.nan, math.nan, steer_angle,
                                      str(problem)))
            continue
        v = np.hypot(trace["vx"][last], trace["vy"][last]).mean()
        r = trace["angular_velocity"][last].mean()
        points.append(SteadyPoint(float(v), float(v * r), float(r),
                                  float(trace["sideslip"][last].mean()),
                                  float(trace["steer_angle"][-1])))
    return points


def constant_radius(car, radius, speeds, hold=10.0, tolerance=1e-4, driver=None):
    """Steady circles of `radius` m at stepped speeds: at each speed the steer angle is found by
    the secant method on the circle's curvature (a run per step, the speeds batched), from the
    kinematic angle L / R. Needs continuous steering. A speed where the car spins, cannot be
    held on the circle within full lock or does not settle carries the problem."""
    _positive("the radius", radius, 1e5)
    _positive("the hold time", hold, 600.0)
    driver = driver or default_driver()
    continuous_steering(driver)
    target = 1.0 / radius
    rigs = []
    for u in speeds:
        rig = rig_car(car, u)
        rigs.append((u, rig) + speed_script(rig, u))
    ticks = int(round(hold / STEP))
    last = slice(-int(round(1.0 / STEP)), None)
    state = {u: {"tries": [], "point": None} for u in speeds}
    first = min(FULL_LOCK, car.wheelbase / radius)
    guesses = {u: first for u in speeds}
    for _ in range(12):
        open_speeds = [u for u in speeds if state[u]["point"] is None and u in guesses]
        if not open_speeds:
            break
        jobs = [(rig, script + f"set steer {guesses[u]:.9g}\ntick {ticks}\n")
                for u, rig, script, _ in rigs if u in open_speeds]
        helds = [held for u, _, _, held in rigs if u in open_speeds]
        for u, held, trace in zip(open_speeds, helds, driver.run_many(jobs)):
            problem = find_spin(trace, held) or unsettled(trace["angular_velocity"][last], hold)
            if problem is not None:
                state[u]["point"] = SteadyPoint(math.nan, math.nan, math.nan, math.nan,
                                                guesses.pop(u), str(problem))
                continue
            v = float(np.hypot(trace["vx"][last], trace["vy"][last]).mean())
            r = float(trace["angular_velocity"][last].mean())
            delta = float(trace["steer_angle"][-1])
            tries = state[u]["tries"]
            tries.append((delta, r / v))
            if abs(r / v - target) <= tolerance * target:
                state[u]["point"] = SteadyPoint(v, v * r, r,
                                                float(trace["sideslip"][last].mean()), delta)
                continue
            if len(tries) == 1:
                step = delta * (target / (r / v) - 1.0)  # the curvature taken as proportional
            else:
                (d0, k0), (d1, k1) = tries[-2], tries[-1]
                step = (target - k1) * (d1 - d0) / (k1 - k0) if k1 != k0 else 0.0
            guess = delta + step
            if abs(guess) > FULL_LOCK and abs(delta) < FULL_LOCK:
                guess = math.copysign(FULL_LOCK, guess)  # full lock is tried once
            if abs(guess) > FULL_LOCK or step == 0.0:
                state[u]["point"] = SteadyPoint(
                    math.nan, math.nan, math.nan, math.nan, delta,
                    f"cannot hold a {radius:g} m circle within full lock")
                guesses.pop(u)
            else:
                guesses[u] = guess
    points = []
    for u in speeds:
        point = state[u]["point"]
        if point is None:
            point = SteadyPoint(math.nan, math.nan, math.nan, math.nan, guesses.get(u, math.nan),
                                "the steer angle for the circle was not found in 12 runs")
        points.append(point)
    return points


def linear_points(car, points, limit=None):
    """The steady points below `limit` m/s^2 (default: a third of the axles' force limit, where
    the slip angles are small and the tyres far from their clamp)."""
    if limit is None:
        limit = car.lateral_limit * theory.GRAVITY / 3.0
    good = [p for p in points if p.problem is None and abs(p.lateral_acceleration) <= limit]
    if len(good) < 2:
        raise ManoeuvreError("fewer than two steady points in the linear range")
    return good


def understeer_from_points(car, points, limit=None):
    """rad per m/s^2: the slope through the origin of delta - L r / V against a_y over the
    linear range (the steer beyond the kinematic angle L / R per unit lateral acceleration)."""
    good = linear_points(car, points, limit)
    a_y = np.array([p.lateral_acceleration for p in good])
    excess = np.array([p.steer_angle - car.wheelbase * p.yaw_rate / p.speed for p in good])
    return float((a_y @ excess) / (a_y @ a_y))


def theory_points(car, points):
    """The theory's steady points at the simulated points' speeds and steer angles."""
    out = []
    for p in points:
        if p.problem is not None:
            continue
        gain, beta = theory.steady_gains(car, p.speed, p.steer_angle)
        r = gain * p.steer_angle
        out.append(SteadyPoint(p.speed, p.speed * r, r, beta * p.steer_angle, p.steer_angle))
    return out


# --- Step steer ----------------------------------------------------------------------------------


@dataclass(frozen=True)
class StepResult:
    speed: float  # m/s when the wheel was turned
    times: np.ndarray  # s after the step
    yaw_rate: np.ndarray  # rad/s
    speeds: np.ndarray  # m/s forward, at the same times: the turn slows the car
    characteristics: theory.StepCharacteristics = None
    problem: str = None  # why there are no characteristics


def step_steer(car, speeds, steer_angle=STEER_STEP, duration=8.0, driver=None):
    """A step of the steer angle at each speed; the response over `duration` seconds."""
    _positive("the duration", duration, 600.0)
    results = []
    for u, held, trace in _steered_runs(car, speeds, steer_angle, duration, driver):
        speed = _held_speed(trace, held, u)
        times = np.arange(0, len(trace["tick"]) - held + 1) * STEP
        yaw = np.concatenate([[trace["angular_velocity"][held - 1]],
                              trace["angular_velocity"][held:]])
        # A row's forward speed is the one its step started from.
        speeds = np.concatenate([trace["forward_speed"][held:], trace["forward_speed"][-1:]])
        problem = find_spin(trace, held) or unsettled(yaw[-int(round(0.5 / STEP)):], duration)
        if problem is not None:
            results.append(StepResult(speed, times, yaw, speeds, None, str(problem)))
            continue
        delta = float(trace["steer_angle"][-1])
        steady = float(yaw[-int(round(0.5 / STEP)):].mean())
        response, peak, overshoot = theory.step_times(times, yaw, steady)
        results.append(StepResult(speed, times, yaw, speeds,
                                  theory.StepCharacteristics(steady / delta, response, peak,
                                                             overshoot)))
    return results


# --- Frequency response --------------------------------------------------------------------------


@dataclass(frozen=True)
class FrequencyPoint:
    frequency: float  # Hz
    speed: float  # m/s, the mean forward speed over the periods judged
    gain: float  # 1/s, yaw rate per radian of steer at the fundamental
    phase: float  # degrees, of the yaw rate behind (negative) the steer
    problem: str = None


def _fundamental(trace, rows, f):
    """The FrequencyPoint of the yaw rate's fundamental at f Hz over the steer's, from the last
    `rows` rows (whole periods). A row's yaw rate is the state at its time t, while its steer
    acts during its step, whose middle is t - 0.005 s."""
    window = slice(len(trace["tick"]) - rows, None)
    t = trace["time"][window]
    steer = (trace["steer_angle"][window] * np.exp(-2j * math.pi * f * (t - STEP / 2))).sum()
    yaw = (trace["angular_velocity"][window] * np.exp(-2j * math.pi * f * t)).sum()
    ratio = yaw / steer
    speed = float(trace["forward_speed"][window].mean())
    return FrequencyPoint(f, speed, float(abs(ratio)), math.degrees(np.angle(ratio)))


def frequency_response(car, speed, half_periods=(200, 100, 50, 25, 13, 8, 5), periods=4,
                       driver=None):
    """Steering weaved between +pi/32 and -pi/32 as a square wave, one run per frequency (a
    half period of n ticks gives 1 / (2 n 0.01 s)); gain and phase of the fundamental of the
    yaw rate over that of the steer angle, over the last `periods` periods after two more."""
    driver = driver or default_driver()
    rig = rig_car(car, speed)
    base, held = speed_script(rig, speed)
    jobs = []
    for n in half_periods:
        if not (isinstance(n, int) and 1 <= n <= 10000):
            raise ManoeuvreError(f"a half period is 1 to 10000 ticks, not {n!r}")
        weave = f"key left 2\ntick {n}\nkey right 2\ntick {n}\n" * (periods + 2)
        jobs.append((rig, base + f"key right 1\ntick {n}\n" + weave))
    points = []
    for n, trace in zip(half_periods, driver.run_many([(rig, s) for rig, s in jobs])):
        f = 1.0 / (2 * n * STEP)
        spin = find_spin(trace, held)
        if spin is not None:
            points.append(FrequencyPoint(f, math.nan, math.nan, math.nan, str(spin)))
            continue
        points.append(_fundamental(trace, 2 * n * periods, f))
    return points


def continuous_steering(driver):
    """Refuses a trace tool without the set command (continuous controls) with a message."""
    try:
        driver.run(theory.Car(), "set steer 0\ntick\n")
    except DriveError as e:
        raise ManoeuvreError("this trace tool cannot steer continuously (no set command: "
                             f"{e})") from None


def sine_sweep(car, speed, frequencies=(0.25, 0.5, 1.0, 2.0, 4.0), amplitude=0.01, periods=4,
               driver=None):
    """The steering as a sine of `amplitude` rad at each frequency (Hz) in turn, one run each
    (a stepped sweep), set every tick; gain and phase of the yaw rate's fundamental over the
    steer's, over the last `periods` periods after two more. A small amplitude keeps the car in
    the linear range and its speed where it was."""
    driver = driver or default_driver()
    _positive("the amplitude", amplitude, 0.88)
    continuous_steering(driver)
    rig = rig_car(car, speed)
    base, held = speed_script(rig, speed)
    jobs, lengths = [], []
    for f in frequencies:
        _positive("a frequency", f, 25.0)
        ticks = int(round((periods + 2) / f / STEP))
        lines = [f"set steer {amplitude * math.sin(2 * math.pi * f * k * STEP):.9g}\ntick\n"
                 for k in range(ticks)]
        jobs.append((rig, base + "".join(lines)))
        lengths.append(int(round(periods / f / STEP)))
    points = []
    for f, n, trace in zip(frequencies, lengths, driver.run_many(jobs)):
        spin = find_spin(trace, held)
        if spin is not None:
            points.append(FrequencyPoint(f, math.nan, math.nan, math.nan, str(spin)))
            continue
        points.append(_fundamental(trace, n, f))
    return points


# --- Critical speed ------------------------------------------------------------------------------


def holds_straight(car, speed, driver=None):
    """(whether a short steer pulse at `speed` dies away, the speed at the pulse in m/s)."""
    return holds_straight_many(car, [speed], driver)[0]


def holds_straight_many(car, speeds, driver=None):
    """For each speed, (whether a short steer pulse there dies away, the speed at the pulse in
    m/s), the runs batched. The disturbance is judged between 2 s and 4 s after the pulse, when
    the fast mode has gone and the slow one (which changes sign at the critical speed) is left;
    a pulse of one tick keeps it small, so the car does not slow down in the turn."""
    driver = driver or default_driver()
    jobs, helds = [], []
    for speed in speeds:
        rig = rig_car(car, speed)
        script, held = speed_script(rig, speed)
        jobs.append((rig, script + "key right 1\ntick 1\nkey left 1\ntick 400\n"))
        helds.append(held)
    out = []
    for held, trace in zip(helds, driver.run_many(jobs)):
        at_pulse = float(trace["forward_speed"][held])
        if find_spin(trace, held) is not None:
            out.append((False, at_pulse))
            continue
        r = np.abs(trace["angular_velocity"])
        pulse = r[held:held + 50].max()
        # At low speed the disturbance is gone by 2 s, to what the steering keys leave (their
        # sum of float steps returns to a few nrad, not 0).
        late, early = r[held + 401 - 1], r[held + 201 - 1]
        out.append((bool(late < early or late < 1e-6 * pulse), at_pulse))
    return out


def simulated_critical_speed(car, low, high, tolerance=0.05, driver=None, levels=3):
    """m/s: bisection between a speed where the car holds a straight line and one where a
    disturbance grows, on the speeds the car really had at the pulse; None when it holds
    straight at `high` too. The probes of `levels` halvings (2^levels - 1 speeds) are driven
    together, so the halvings are those one probe at a time would make."""
    driver = driver or default_driver()
    (stable_low, low_speed), (stable_high, high_speed) = holds_straight_many(car, [low, high],
                                                                             driver)
    if not stable_low:
        raise ManoeuvreError(f"the car does not hold a straight line even at {low} m/s")
    if stable_high:
        return None

    def probes(lo, hi, depth):
        if depth == 0 or hi - lo <= tolerance:
            return []
        mid = 0.5 * (lo + hi)
        return [mid] + probes(lo, mid, depth - 1) + probes(mid, hi, depth - 1)

    while high - low > tolerance:
        speeds = probes(low, high, levels)
        results = dict(zip(speeds, holds_straight_many(car, speeds, driver)))
        for _ in range(levels):
            if high - low <= tolerance:
                break
            mid = 0.5 * (low + high)
            stable, speed = results[mid]
            if stable:
                low, low_speed = mid, speed
            else:
                high, high_speed = mid, speed
    return 0.5 * (low_speed + high_speed)
