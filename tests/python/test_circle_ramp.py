"""The constant-radius circle with the speed raised slowly, driven in closed loop on a Batch,
against the stepped constant-radius circles and the linear theory, and its bad requests."""

import math

import numpy as np
import pytest

from rollvex.handling import circle_ramp as cr
from rollvex.handling import manoeuvres as m
from rollvex.handling import theory
from rollvex.handling.trace_driver import TraceDriver

CARS = {
    "built-in": theory.Car(),
    "understeering": theory.Car(cornering_rear=6.0),  # examples/understeer.toml
    "oversteering": theory.Car(cornering_front=5.6, cornering_rear=4.6),
}
RADIUS = 40.0


@pytest.fixture(scope="module")
def both_rates():
    """The ramps at the default rate and at half of it, the three cars of each on one Batch."""
    full = cr.ramps(CARS.values(), RADIUS)
    half = cr.ramps(CARS.values(), RADIUS, ramp_rate=cr.RAMP_RATE / 2)
    return dict(zip(CARS, full)), dict(zip(CARS, half))


@pytest.mark.parametrize("name", CARS)
def test_the_ramp_agrees_with_the_stepped_circles_and_the_theory(name, both_rates, trace_tool):
    car, run, slower = CARS[name], both_rates[0][name], both_rates[1][name]
    assert run.problem is None
    # Held on the circle to the end: the driver's radial error stays inside the limit.
    assert np.abs(run.updates[:-int(cr.SAMPLE / (cr.UPDATE_TICKS * 0.01)), 5]).max() < cr.LOST * RADIUS
    stepped = m.constant_radius(car, RADIUS, [10, 14], driver=TraceDriver(trace_tool))
    speeds = np.array([p.speed for p in run.points])
    for p in stepped:
        assert p.problem is None
        # The ramp's lag: as the speed rises the sideslip falls, so the body turns a little
        # faster than the path, and the yaw rate must rise with the speed; both need a steer
        # above the steady one by an amount proportional to the ramp rate (halving the rate
        # halves it), under 1e-3 rad at 0.1 m/s^2 per second past 9 m/s, and move the
        # sideslip by as much.
        delta = np.interp(p.speed, speeds, [q.steer_angle for q in run.points])
        beta = np.interp(p.speed, speeds, [q.sideslip for q in run.points])
        assert 0.0 <= delta - p.steer_angle < 1e-3, p
        assert beta - p.sideslip == pytest.approx(0.0, abs=1e-3), p
        half = np.interp(p.speed, [q.speed for q in slower.points],
                         [q.steer_angle for q in slower.points]) - p.steer_angle
        assert 0.3 < half / (delta - p.steer_angle) < 0.7, p
    # On the gradient, a lag under 1e-3 rad at a third of the force limit is up to 0.06 deg/g.
    ramp_us = theory.deg_per_g(m.understeer_from_points(car, run.points))
    stepped_us = theory.deg_per_g(m.understeer_from_points(car, stepped))
    assert ramp_us == pytest.approx(stepped_us, abs=0.07)
    assert ramp_us == pytest.approx(theory.deg_per_g(theory.understeer_gradient_closed(car)),
                                    abs=0.07)
    # The limit: a lateral acceleration held for a whole sample, near the axles' force limit
    # (g times lateral_limit, more with the sideslip turning part of the traction inwards) for
    # a car that runs wide; the oversteering car spins or runs wide well before.
    assert run.limit == max(abs(q.lateral_acceleration) for q in run.points)
    assert run.end.startswith(("left the circle at ", "spun at "))
    if name == "oversteering":
        assert 8.0 < run.limit < both_rates[0]["understeering"].limit - 5.0
    else:
        assert run.limit == pytest.approx(car.lateral_limit * theory.GRAVITY, rel=0.15)


@pytest.mark.parametrize("car, radius, rate, message", [
    (theory.Car(), 1.0, 0.1, "cannot hold a 1 m circle at any speed"),
    (theory.Car(), float("nan"), 0.1, "the radius must be a positive finite number, not nan"),
    (theory.Car(), 5000.0, 0.1, "a 5000 m circle needs speeds beyond the rig's 120 m/s"),
    (theory.Car(), 40.0, 0.001, r"a ramp rate of 0.001 m/s\^2 per second is below 0.01"),
    (theory.Car(rolling_resistance=0.0, drag=0.0), 40.0, 0.1,
     "cannot raise the speed on the circle: the car has"),
])
def test_bad_requests_get_a_clear_message(car, radius, rate, message):
    with pytest.raises(m.ManoeuvreError, match="^" + message):
        cr.ramp(car, radius, ramp_rate=rate)


@pytest.mark.parametrize("car, radius, end, problem", [
    # Most of the load on the front axle: the rear lets go and the car spins on the ramp.
    (theory.Car(front_load_share=0.8), 150.0, "spun at ", None),
    # Almost no rear grip: off the circle as the ramp begins, with nothing held.
    (theory.Car(cornering_rear=1.0), 150.0, "left the circle at ", "no sample held on the circle"),
])
def test_a_car_lost_on_the_ramp_is_reported_with_what_was_held(car, radius, end, problem):
    run = cr.ramp(car, radius)
    assert run.end.startswith(end) and run.problem == problem
    lost_at = float(run.end.split(" at ")[1].split()[0])
    assert 5.0 < lost_at < 20.0  # the speed as it went, not 0 or a runaway value
    if problem is None:
        # The limit is one the car held on the circle before it went, never a value from the
        # spin: the samples end a whole sample before the end.
        assert run.limit == max(abs(q.lateral_acceleration) for q in run.points)
        assert all(abs(q.sideslip) < math.pi / 6 for q in run.points)
        assert np.abs(run.updates[:len(run.points) * int(cr.SAMPLE / (cr.UPDATE_TICKS * 0.01)), 5]).max() < (
            cr.LOST * radius)
    else:
        assert run.limit is None and run.points == []
