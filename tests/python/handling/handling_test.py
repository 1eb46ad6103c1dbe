"""The handling manoeuvres on the real model against the model's linear theory, for an
understeering, a neutral and an oversteering car, and the manoeuvres' answers to bad requests.

Run by pytest with ROLLVEX_TRACE naming the trace tool.
"""

import math
import os
import sys

import numpy as np
import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "python"))

from rollvex.handling import manoeuvres as m  # noqa: E402
from rollvex.handling import theory  # noqa: E402
from rollvex.handling.trace_driver import DriveError, TraceDriver  # noqa: E402

# The built-in car understeers (its rear is stiffer); equal stiffnesses on equal levers and loads
# make it neutral; a stiffer front makes it oversteer, with a critical speed near 22.6 m/s.
CARS = {
    "understeering": theory.Car(),
    "neutral": theory.Car(cornering_front=5.1, cornering_rear=5.1),
    "oversteering": theory.Car(cornering_front=5.6, cornering_rear=4.6),
}
STEADY_SPEEDS = [3, 4, 5, 6, 7, 8, 9, 10, 11, 12]  # m/s: up to about 0.6 g at pi/32


@pytest.fixture(scope="module")
def driver():
    return TraceDriver()


@pytest.mark.parametrize("name", CARS)
def test_steady_state_agrees_with_the_theory(name, driver):
    car = CARS[name]
    points = m.steady_state(car, STEADY_SPEEDS, driver=driver)
    linear = m.linear_points(car, points)
    assert len(linear) == len(STEADY_SPEEDS)
    expected = m.theory_points(car, linear)
    # Each point's yaw rate and sideslip: the linear theory leaves out only the atan of the
    # slip angles (x^3 / 3 beside x for the yaw angle h r / u and the sideslip, both below
    # 0.07 rad here, 0.2% at most) and the lateral drag (quadratic in a lateral speed below
    # 0.6 m/s): 0.3% of the yaw rate and 2 mrad of sideslip hold them.
    for got, want in zip(linear, expected):
        assert got.yaw_rate == pytest.approx(want.yaw_rate, rel=3e-3), got
        assert got.sideslip == pytest.approx(want.sideslip, abs=2e-3), got
    # The gradient is the steer beyond the kinematic angle, a small difference of two angles
    # near 0.1 rad: the 0.1% the atan terms move the yaw rate by become up to 0.02 deg/g.
    simulated = theory.deg_per_g(m.understeer_from_points(car, points))
    predicted = theory.deg_per_g(m.understeer_from_points(car, expected))
    assert simulated == pytest.approx(predicted, abs=0.03)
    closed = theory.deg_per_g(theory.understeer_gradient_closed(car))
    assert predicted == pytest.approx(closed, abs=0.01)  # the rolling resistance's part
    if name == "neutral":
        assert abs(simulated) < 0.03
    else:
        assert (simulated > 0) == (name == "understeering")


@pytest.mark.parametrize("name", CARS)
def test_step_steer_agrees_with_the_theory_at_the_speeds_driven(name, driver):
    car = CARS[name]
    for result in m.step_steer(car, [6, 10], driver=driver):
        assert result.problem is None
        got = result.characteristics
        yaw = theory.step_response_at_speeds(car, result.times, result.speeds, m.STEER_STEP)
        steady = yaw[-50:].mean()
        response, peak, overshoot = theory.step_times(result.times, yaw, steady)
        # The step's semi-implicit Euler at 0.01 s leads the exact solution by up to about a
        # tick on the rise (0.25 to 0.45 s long); the peak is sampled at the ticks.
        assert got.gain == pytest.approx(steady / m.STEER_STEP, rel=0.01)
        assert got.response_time == pytest.approx(response, abs=0.015)
        assert got.peak_time == pytest.approx(peak, abs=0.05)
        assert got.overshoot == pytest.approx(overshoot, abs=0.01)
        # The whole curve, not only its marks.
        assert np.max(np.abs(result.yaw_rate - yaw)) < 0.03 * steady


@pytest.fixture(scope="module")
def continuous(driver):
    """The driver, when its trace tool steers continuously (the set command); else the test is
    skipped with the reason."""
    try:
        m.continuous_steering(driver)
    except m.ManoeuvreError as e:
        assert "cannot steer continuously" in str(e)
        pytest.skip(str(e))
    return driver


def expect_frequency_points_match_the_theory(car, points):
    for point in points:
        gain, phase = theory.frequency_response(car, point.speed, [point.frequency])
        # Euler's error grows with the frequency: about 1% per hertz in gain, under a degree.
        assert point.gain == pytest.approx(gain[0], rel=0.01 + 0.01 * point.frequency), point
        assert point.phase == pytest.approx(phase[0], abs=1.0), point


@pytest.mark.parametrize("name", CARS)
def test_frequency_response_agrees_with_the_theory(name, driver):
    car = CARS[name]
    expect_frequency_points_match_the_theory(
        car, m.frequency_response(car, 10, half_periods=(100, 50, 25), driver=driver))


@pytest.mark.parametrize("name", CARS)
def test_sine_sweep_agrees_with_the_theory(name, continuous):
    car = CARS[name]
    expect_frequency_points_match_the_theory(
        car, m.sine_sweep(car, 10, frequencies=(0.25, 1.0, 2.0), driver=continuous))


@pytest.mark.parametrize("name", CARS)
def test_constant_radius_agrees_with_the_theory(name, continuous):
    car = CARS[name]
    points = m.constant_radius(car, 40.0, [4, 6, 8, 10, 12], driver=continuous)
    assert [p.problem for p in points] == [None] * 5
    for p in points:
        assert p.yaw_rate / p.speed == pytest.approx(1 / 40.0, rel=1e-4)
    # The same judge as the constant steer angle's: here the steer angle moves, the radius not.
    simulated = theory.deg_per_g(m.understeer_from_points(car, points))
    predicted = theory.deg_per_g(m.understeer_from_points(car, m.theory_points(car, points)))
    assert simulated == pytest.approx(predicted, abs=0.03)
    # Past full lock: a circle tighter than the kinematic angle allows at any speed.
    [tight] = m.constant_radius(car, 1.0, [5], driver=continuous)
    assert tight.problem == "cannot hold a 1 m circle within full lock"


def test_critical_speed_of_the_oversteering_car(driver):
    car = CARS["oversteering"]
    predicted = theory.critical_speed(car)
    assert predicted == pytest.approx(22.57, abs=0.01)
    # The straight run is judged by a disturbance that grows or dies away: near the critical
    # speed it does so slowly, and the held speed is known to a few mm/s.
    assert m.simulated_critical_speed(car, 10, 40, driver=driver) == pytest.approx(
        predicted, rel=5e-3)
    # The others hold a straight line at any speed the rig reaches.
    assert theory.critical_speed(CARS["understeering"]) is None
    assert m.simulated_critical_speed(CARS["understeering"], 10, 60, driver=driver) is None


def test_closed_forms_agree_with_the_general_solution():
    # Without rolling resistance the speeds are sqrt(L / K) and sqrt(-L / K), K the gradient.
    for name, car in CARS.items():
        bare = theory.Car(**{**car.__dict__, "rolling_resistance": 0.0})
        k = theory.understeer_gradient_closed(bare)
        for u in (5.0, 20.0):
            assert theory.understeer_gradient(bare, u) == pytest.approx(k, abs=1e-12)
        if name == "understeering":
            assert theory.characteristic_speed(bare) == pytest.approx(
                math.sqrt(bare.wheelbase / k), rel=1e-6)
        if name == "oversteering":
            assert theory.critical_speed(bare) == pytest.approx(
                math.sqrt(-bare.wheelbase / k), rel=1e-6)


def test_spins_and_unsettled_runs_are_reported_not_measured(driver):
    car = CARS["oversteering"]
    spun, unsettled = m.step_steer(car, [30, 30], steer_angle=3 * m.STEER_STEP, driver=driver)
    assert spun.problem is not None and spun.problem.startswith("spun at ")
    assert spun.characteristics is None
    speed = float(spun.problem.split()[2])
    assert 20.0 < speed < 30.5
    # Above the critical speed the yaw rate of a small step never settles.
    [above] = m.step_steer(car, [30], driver=driver)
    assert above.problem == "no steady yaw rate within 8.0 s"
    [point] = m.steady_state(car, [30], driver=driver)
    assert point.problem is not None and math.isnan(point.yaw_rate)


@pytest.mark.parametrize("call, message", [
    (lambda d: m.steady_state(theory.Car(rolling_resistance=0.0, drag=0.0), [10], driver=d),
     "cannot hold 10 m/s: the car has neither rolling resistance nor drag"),
    (lambda d: m.step_steer(CARS["neutral"], [float("nan")], driver=d),
     "the speed must be a positive finite number, not nan"),
    (lambda d: m.step_steer(CARS["neutral"], [-3], driver=d),
     "the speed must be a positive finite number, not -3"),
    (lambda d: m.step_steer(CARS["neutral"], [10], steer_angle=0.05, driver=d),
     "a steer angle of 0.05 rad is not k pi/32"),
    (lambda d: m.steady_state(theory.Car(mass=1e7), [40], driver=d),
     "cannot reach 40 m/s within 1000 s"),
    (lambda d: m.frequency_response(CARS["neutral"], 10, half_periods=(0,), driver=d),
     "a half period is 1 to 10000 ticks, not 0"),
])
def test_bad_requests_get_a_clear_message(call, message, driver):
    with pytest.raises(m.ManoeuvreError, match="^" + message.replace("(", r"\(")):
        call(driver)


def test_a_bad_car_is_refused_by_the_car_file_rules(driver):
    with pytest.raises(DriveError, match=r"car\.toml:\d+: cornering_rear: -1 is not positive"):
        driver.run(theory.Car(cornering_rear=-1.0), "tick\n")
