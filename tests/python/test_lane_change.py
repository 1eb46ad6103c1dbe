"""The double lane change driven through the module's Car: the course's lanes, a pass at a low
speed and a cone at a high one, the found speed as the boundary, and cars that differ."""

import pytest

from rollvex.handling import lane_change as lc
from rollvex.handling import manoeuvres as m
from rollvex.handling import theory

BUILT_IN = theory.Car()
UNDERSTEER = theory.Car(cornering_rear=6.0)  # examples/understeer.toml
OVERSTEER = theory.Car(cornering_front=5.6, cornering_rear=4.6)  # examples/oversteer.toml


def test_the_course_follows_the_car_width():
    entry, offset, exit_ = lc.course(2.0)
    assert (entry.start, entry.end, offset.start, offset.end, exit_.start, exit_.end) == (
        0.0, 15.0, 45.0, 70.0, 95.0, 110.0)
    assert [round(l.left - l.right, 9) for l in (entry, offset, exit_)] == [2.45, 2.65, 2.85]
    assert offset.right - entry.right == pytest.approx(3.5)
    assert exit_.right == entry.right
    # The driver's line sits in each lane's middle along its cones.
    for lane in (entry, offset, exit_):
        e = lc.centre_line((entry, offset, exit_), [lane.start, lane.end], lc.INSET)
        assert e == pytest.approx([(lane.left + lane.right) / 2] * 2)


@pytest.mark.parametrize("speed, passed, problem", [
    (8.0, True, None),
    (20.0, False, "hit a cone at"),
])
def test_slow_passes_fast_hits_a_cone(speed, passed, problem):
    run = lc.drive(BUILT_IN, speed)
    assert run.passed is passed
    if problem is None:
        assert run.problem is None
        assert run.s[-1] > run.lanes[2].end  # drove through the exit lane
        assert max(run.e) > run.lanes[1].right  # and through the offset lane
    else:
        assert run.problem.startswith(problem)


def test_the_found_speed_is_the_boundary():
    result = lc.highest_speed(BUILT_IN, low=6.0, high=20.0, resolution=0.25)
    assert result.problem is None and result.best.passed and not result.failed.passed
    assert 6.0 < result.speed < 20.0
    assert result.failed.speed - result.speed == pytest.approx(0.25)
    assert lc.drive(BUILT_IN, result.speed).passed
    assert not lc.drive(BUILT_IN, result.failed.speed).passed
    # Every speed of the grid below it passes.
    assert all(lc.drive(BUILT_IN, 6.0 + 0.25 * k).passed
               for k in range(int((result.speed - 6.0) / 0.25)))


def test_understeer_passes_faster_than_oversteer():
    under = lc.highest_speed(UNDERSTEER, low=6.0, high=20.0).speed
    over = lc.highest_speed(OVERSTEER, low=6.0, high=20.0).speed
    assert under > over + 0.25


def test_bad_requests_are_refused_or_reported():
    with pytest.raises(m.ManoeuvreError, match="cannot hold"):
        lc.drive(theory.Car(rolling_resistance=0.0, drag=0.0), 10.0)
    with pytest.raises(m.ManoeuvreError, match="width must be a positive"):
        lc.drive(BUILT_IN, 10.0, body_width=-1.0)
    with pytest.raises(m.ManoeuvreError, match="empty"):
        lc.highest_speed(BUILT_IN, low=10.0, high=5.0)
    # A car with almost no rear grip spins in the first change: reported, never a pass.
    loose = theory.Car(cornering_rear=1.0)
    result = lc.highest_speed(loose, low=15.0, high=25.0)
    assert result.speed is None and not result.best.passed
    assert result.problem.startswith("fails at the lowest speed 15 m/s: spun at ")
    spun_at = float(result.problem.split("spun at ")[1].split()[0])
    assert 5.0 < spun_at <= 15.5  # the speed as it began to go, not 0 or a runaway value
