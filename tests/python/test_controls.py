# Continuous controls: set() within the ranges the keys reach, a drive that mixes them with
# keys saved as a script and replayed by the trace tool to the same CSV bytes, and the values'
# faults as exceptions that leave the car as it was.
import math
import re

import numpy as np
import pytest

import rollvex
from conftest import rows_csv, run_trace, same_bits

STEER_REACH = np.float32(0.883572876)  # nine right-arrow events from straight ahead


def python_drive(seed):
    """A drive a controller might make: random continuous controls every few ticks, keys now
    and then; the car recording it, and its state after every tick."""
    rng = np.random.default_rng(seed)
    car = rollvex.Car(record=True, mass=1234.5)
    states = []
    for step in range(60):
        car.set(steer=float(rng.uniform(-STEER_REACH, STEER_REACH)),
                throttle=float(rng.uniform(0, 100)))
        if step % 7 == 3:
            car.set(brake=float(rng.uniform(0, 100)), rear_slip=bool(rng.integers(2)))
        if step % 11 == 5:
            car.tap(["up", "left", "insert", "shift"][step % 4])
        for _ in range(int(rng.integers(1, 6))):
            car.tick()
            states.append(car.state())
    return car, np.array(states, dtype=rollvex.row_dtype)


@pytest.mark.parametrize("seed", [1, 2])
def test_saved_drive_replays_in_the_trace_tool(trace_tool, tmp_path, seed):
    car, rows = python_drive(seed)
    script = car.script()
    assert "set steer " in script and "set brake " in script and "tap " in script
    (tmp_path / "car.toml").write_text("mass = 1234.5\n")
    assert run_trace(trace_tool, script, "--car", str(tmp_path / "car.toml")) == rows_csv(rows)
    # And the module replays it alike.
    assert same_bits(rollvex.run_script(script, car={"mass": 1234.5}), rows)


def test_set_changes_only_what_it_names_and_keys_act_as_ever():
    car = rollvex.Car()
    car.set(steer=-0.3, throttle=35.5, brake=12.5, front_slip=1, rear_slip=True)
    s = car.state()
    assert (s["steer_angle"], s["throttle"], s["brake"]) == (np.float32(-0.3), 35.5, 12.5)
    assert s["front_slip"] and s["rear_slip"]
    car.key("up")  # the key's own action, then the brake and switches released
    s = car.state()
    assert s["throttle"] == 45.5 and s["brake"] == 0 and not (s["front_slip"] or s["rear_slip"])
    # The ends of the ranges are reached by keys, and accepted.
    keys = rollvex.Car()
    keys.key("right", 20)
    assert keys.state()["steer_angle"] == STEER_REACH
    car.set(steer=-float(STEER_REACH), throttle=0, brake=100)
    car.set(steer=np.float32(STEER_REACH), throttle=np.int64(100), brake=np.float64(0))


@pytest.mark.parametrize("values, error, message", [
    ({"steer": 0.8835731}, ValueError, "steer 0.8835731 is outside -0.883572876 ... 0.883572876"),
    ({"steer": -1.0}, ValueError, "steer -1.0 is outside"),
    ({"throttle": 100.001}, ValueError, "throttle 100.001 is outside 0 ... 100"),
    ({"throttle": -0.5}, ValueError, "throttle -0.5 is outside 0 ... 100"),
    ({"brake": 1e300}, ValueError, "brake 1e+300 is outside 0 ... 100"),
    ({"steer": math.nan}, ValueError, "steer nan is not finite"),
    ({"throttle": math.inf}, ValueError, "throttle inf is not finite"),
    ({"front_slip": 0.5}, ValueError, "front_slip 0.5 is not 0 or 1"),
    ({"rear_slip": 2}, ValueError, "rear_slip 2 is not 0 or 1"),
    ({"steer": "0.1"}, TypeError, "steer must be a number, not str"),
    ({"steer": [0.1]}, TypeError, "steer must be a number, not list"),
    ({"throttle": None}, TypeError, "throttle must be a number, not NoneType"),
    ({"wheel": 0.1}, TypeError, "unknown control 'wheel'"),
    ({"Steer": 0.1}, TypeError, "unknown control 'Steer'"),
    # One bad value sets nothing, the good ones before it included.
    ({"throttle": 50, "brake": 200}, ValueError, "brake 200 is outside"),
])
def test_bad_values_set_nothing(values, error, message):
    car = rollvex.Car(record=True)
    car.set(throttle=20)
    before, script = car.state(), car.script()
    with pytest.raises(error, match=re.escape(message)):
        car.set(**values)
    assert same_bits(car.state(), before) and car.script() == script


def test_scripts_of_cars_without_a_recording_and_after_a_restore():
    with pytest.raises(ValueError, match="record=True"):
        rollvex.Car().script()
    car = rollvex.Car(record=True)
    car.tap("up", 3)
    car.tick(5)
    snapshot = car.snapshot()
    car.set(steer=0.2)
    car.tick(7)
    car.restore(snapshot)
    assert car.script() == "tap up 3\ntick 5\n"
    car.tick(2)  # a run of ticks continues as one command
    assert car.script() == "tap up 3\ntick 7\n"
