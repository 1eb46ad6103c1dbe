"""The linear single-track theory of the car model, derived from its own step.

Body frame: u forward speed (m/s), w lateral speed to the right (m/s), r yaw rate (rad/s,
clockwise seen from above, the direction a positive steer angle turns), beta = w/u the sideslip,
delta the steer angle (rad, positive to the right). For small angles the step's slip angles are

    alpha_f = beta + h r / u - delta,   alpha_r = beta - h r / u,   h = wheelbase / 2

(both axles sit half a wheelbase from the reference point in the slip angles), the axle forces
F = -k alpha with k = c_axle * m * g * share_axle (N/rad), and the lateral and yaw balances

    m u (beta' + r) = cos(delta) F_f + F_r - c_roll u beta
    I r'            = a F_f - b F_r

with a, b the force levers cg_to_front_axle and cg_to_rear_axle (not h), c_roll the rolling
resistance (the drag's lateral part is quadratic in w and drops out), and no cos(delta) in the
torque. At a fixed steer angle delta0 the cos(delta0) is a constant factor; the linear theory
proper is its limit delta0 -> 0. The forward speed is held by the driver. Every function takes
a `Car` of plain numbers (the car file's keys) and a speed u in m/s.
"""

import math
from dataclasses import dataclass, fields

import numpy as np

GRAVITY = 9.8  # m/s^2, the step's


@dataclass(frozen=True)
class Car:
    """The car file's keys that the dynamics depend on, with the built-in values."""

    wheelbase: float = 2.0
    cg_to_front_axle: float = 1.0
    cg_to_rear_axle: float = 1.0
    mass: float = 1500.0
    inertia: float = 1500.0
    front_load_share: float = 0.5
    cornering_front: float = 5.0
    cornering_rear: float = 5.2
    lateral_limit: float = 2.0
    traction_per_unit: float = 100.0
    rolling_resistance: float = 30.0
    drag: float = 5.0
    slipping_grip: float = 0.5

    @classmethod
    def from_keys(cls, keys):
        """A Car from a dict of car file keys; the drawing-only keys are ignored."""
        names = {f.name for f in fields(cls)}
        return cls(**{k: float(v) for k, v in keys.items() if k in names})

    @property
    def stiffness_front(self):
        """N/rad: the front axle's force per radian of slip."""
        return self.cornering_front * self.mass * GRAVITY * self.front_load_share

    @property
    def stiffness_rear(self):
        return self.cornering_rear * self.mass * GRAVITY * (1.0 - self.front_load_share)


def coefficients(car, u, delta0=0.0):
    """The derivatives (Y_beta, Y_r, Y_delta, N_beta, N_r, N_delta) of the lateral force (N) and
    the yaw moment (N m) with respect to beta, r and delta, at speed u > 0."""
    kf, kr = car.stiffness_front, car.stiffness_rear
    h = 0.5 * car.wheelbase
    a, b = car.cg_to_front_axle, car.cg_to_rear_axle
    cos_d = math.cos(delta0)
    y_beta = -(cos_d * kf + kr + car.rolling_resistance * u)
    y_r = -(cos_d * kf - kr) * h / u
    y_delta = cos_d * kf
    n_beta = -(a * kf - b * kr)
    n_r = -(a * kf + b * kr) * h / u
    n_delta = a * kf
    return y_beta, y_r, y_delta, n_beta, n_r, n_delta


def state_matrices(car, u, delta0=0.0):
    """x' = A x + B delta for x = (beta, r)."""
    y_beta, y_r, y_delta, n_beta, n_r, n_delta = coefficients(car, u, delta0)
    m, inertia = car.mass, car.inertia
    a_matrix = np.array([[y_beta / (m * u), y_r / (m * u) - 1.0], [n_beta / inertia, n_r / inertia]])
    b_vector = np.array([y_delta / (m * u), n_delta / inertia])
    return a_matrix, b_vector


def steady_gains(car, u, delta0=0.0):
    """(r/delta in 1/s, beta/delta) of the steady turn at speed u; inf where the car is at its
    critical speed."""
    a_matrix, b_vector = state_matrices(car, u, delta0)
    det = np.linalg.det(a_matrix)
    if det == 0.0:
        return math.inf, math.inf
    beta, r = np.linalg.solve(a_matrix, -b_vector)
    return float(r), float(beta)


def understeer_gradient(car, u=20.0, delta0=0.0):
    """rad per m/s^2: d(delta - L/R)/d(a_y), the steer angle beyond the kinematic L/R per unit
    lateral acceleration, L the wheelbase. Without rolling resistance it does not depend on u:
    m (b k_r - a k_f) / ((a + b) k_f k_r); with it, it is taken at u."""
    gain, _ = steady_gains(car, u, delta0)
    return (1.0 / gain - car.wheelbase / u) / u


def understeer_gradient_closed(car):
    """The same without rolling resistance, in closed form (rad per m/s^2)."""
    kf, kr = car.stiffness_front, car.stiffness_rear
    a, b = car.cg_to_front_axle, car.cg_to_rear_axle
    return car.mass * (b * kr - a * kf) / ((a + b) * kf * kr)


def deg_per_g(gradient):
    return math.degrees(gradient) * GRAVITY


def _gain(car, u):
    return steady_gains(car, u)[0]


def characteristic_speed(car, top=200.0):
    """m/s: the speed of the largest yaw-rate gain of an understeering car, sqrt(L / K) for
    delta = (L + K u^2) r / u (K the gradient); None for a car that does not understeer."""
    if understeer_gradient(car, 1.0) <= 0.0:
        return None
    lo, hi = 0.1, top
    for _ in range(200):  # golden-section search on the gain, which has one peak
        m1, m2 = hi - (hi - lo) / 1.618033988749895, lo + (hi - lo) / 1.618033988749895
        if _gain(car, m1) < _gain(car, m2):
            lo = m1
        else:
            hi = m2
    return 0.5 * (lo + hi)


def critical_speed(car, top=500.0):
    """m/s: the speed above which the straight run of an oversteering car is unstable (det A
    changes sign), sqrt(-L / K) without rolling resistance; None for a car that does not
    oversteer or whose critical speed lies above top."""
    def det(u):
        return np.linalg.det(state_matrices(car, u)[0])

    lo, hi = 0.1, top
    if det(lo) * det(hi) > 0.0:
        return None
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if det(lo) * det(mid) <= 0.0:
            hi = mid
        else:
            lo = mid
    return 0.5 * (lo + hi)


def natural_frequency_and_damping(car, u):
    """(omega_n in rad/s, zeta) of the 2nd-order system; omega_n is nan past the critical
    speed (a real unstable root)."""
    a_matrix, _ = state_matrices(car, u)
    det = np.linalg.det(a_matrix)
    trace = np.trace(a_matrix)
    if det <= 0.0:
        return math.nan, math.nan
    omega = math.sqrt(det)
    return omega, -trace / (2.0 * omega)


def _expm(matrix):
    """exp(matrix) of a small matrix: scaling and squaring over a Taylor series."""
    norm = np.abs(matrix).sum(axis=1).max()
    squarings = max(0, int(math.ceil(math.log2(norm))) + 1) if norm > 0.5 else 0
    scaled = matrix / (2.0**squarings)
    result = np.eye(len(matrix))
    term = np.eye(len(matrix))
    for k in range(1, 20):
        term = term @ scaled / k
        result = result + term
    for _ in range(squarings):
        result = result @ result
    return result


def step_response(car, u, delta0, times):
    """The yaw rate (rad/s) and sideslip at the given times (s) after a step of the steer angle
    from 0 to delta0 at t = 0, from a straight run at speed u. Evenly spaced times are
    stepped by one transition matrix exp(A dt)."""
    a_matrix, b_vector = state_matrices(car, u, delta0)
    steady = np.linalg.solve(a_matrix, -b_vector * delta0)
    times = np.asarray(times, dtype=float)
    out = np.empty((len(times), 2))
    even = len(times) > 2 and np.allclose(np.diff(times), times[1] - times[0])
    step = _expm(a_matrix * (times[1] - times[0])) if even else None
    decay = _expm(a_matrix * times[0]) @ steady if len(times) else steady
    for i, t in enumerate(times):
        if i > 0:
            decay = step @ decay if even else _expm(a_matrix * t) @ steady
        out[i] = steady - decay
    return out[:, 1], out[:, 0]


def frequency_response(car, u, frequencies):
    """The yaw-rate gain (1/s) and phase (degrees) of r/delta at the steering frequencies (Hz)."""
    a_matrix, b_vector = state_matrices(car, u)
    gains, phases = [], []
    for f in frequencies:
        s = 2j * math.pi * f
        x = np.linalg.solve(s * np.eye(2) - a_matrix, b_vector)
        gains.append(abs(x[1]))
        phases.append(math.degrees(np.angle(x[1])))
    return np.array(gains), np.array(phases)


@dataclass(frozen=True)
class StepCharacteristics:
    """What a step-steer response is judged by."""

    gain: float  # 1/s, steady yaw rate per radian of steer
    response_time: float  # s, from the step to 90% of the steady yaw rate
    peak_time: float  # s, from the step to the largest yaw rate
    overshoot: float  # the peak beyond the steady value, as a fraction of it


def step_times(times, yaw_rate, steady):
    """(time to 90%, peak time, overshoot as a fraction) of a yaw-rate response to a step at
    t = 0 against its steady value; the 90% crossing interpolated between samples, the peak at
    the largest sample; nan when the 90% level is never reached."""
    times = np.asarray(times, dtype=float)
    y = np.asarray(yaw_rate, dtype=float) / steady
    above = np.nonzero(y >= 0.9)[0]
    if len(above) == 0 or above[0] == 0:
        return math.nan, math.nan, math.nan
    i = above[0]
    response = times[i - 1] + (0.9 - y[i - 1]) / (y[i] - y[i - 1]) * (times[i] - times[i - 1])
    peak = int(np.argmax(y))
    return float(response), float(times[peak]), max(0.0, float(y[peak]) - 1.0)


def theory_step(car, u, delta0, horizon=3.0, resolution=1e-4):
    """The theory's StepCharacteristics at speed u for a step to delta0."""
    times = np.arange(0.0, horizon, resolution)
    yaw, _ = step_response(car, u, delta0, times)
    gain, _ = steady_gains(car, u, delta0)
    response, peak, overshoot = step_times(times, yaw, gain * delta0)
    return StepCharacteristics(gain, response, peak, overshoot)


def step_response_at_speeds(car, times, speeds, delta0, substeps=10):
    """The yaw rate (rad/s) after a step to delta0 at t = 0 when the forward speed follows
    `speeds` (m/s, at `times`, linear between them) instead of staying constant: the same
    linear equations with u(t) as an input, integrated by 4th-order Runge-Kutta."""
    times = np.asarray(times, dtype=float)
    speeds = np.asarray(speeds, dtype=float)

    def slope(t, x):
        a_matrix, b_vector = state_matrices(car, float(np.interp(t, times, speeds)), delta0)
        return a_matrix @ x + b_vector * delta0

    x = np.zeros(2)
    out = [0.0]
    for t0, t1 in zip(times[:-1], times[1:]):
        h = (t1 - t0) / substeps
        for k in range(substeps):
            t = t0 + k * h
            k1 = slope(t, x)
            k2 = slope(t + h / 2, x + h / 2 * k1)
            k3 = slope(t + h / 2, x + h / 2 * k2)
            k4 = slope(t + h, x + h * k3)
            x = x + h / 6 * (k1 + 2 * k2 + 2 * k3 + k4)
        out.append(x[1])
    return np.array(out)
