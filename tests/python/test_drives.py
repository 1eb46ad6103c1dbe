# Drives through the module against the trace tool: run_script's rows written back as CSV text
# equal the tool's output byte for byte, a car driven call by call equals the script's rows,
# snapshots restore every bit, and frames equal the tool's PNG files pixel for pixel.
import os

import numpy as np
import pytest
from PIL import Image

import rollvex
from conftest import EXAMPLES, MIXED_SCRIPT, rows_csv, run_trace, same_bits

DRIFT = os.path.join(EXAMPLES, "drift.txt")
CAR_FILE = os.path.join(EXAMPLES, "car.toml")

# A car far from the built-in one, with values that are not exact floats.
ODD_CAR = {"mass": 830.3, "inertia": 612.7, "wheelbase": 2.9, "cg_to_front_axle": 0.7,
           "cg_to_rear_axle": 1.9, "body_width": 1.1}


def odd_car_file(folder):
    path = os.path.join(folder, "odd.toml")
    with open(path, "w") as f:
        f.writelines("%s = %r\n" % item for item in ODD_CAR.items())
    return path


def scripts():
    with open(DRIFT) as f:
        drift = f.read()
    return {
        "drift": drift,
        "mixed": MIXED_SCRIPT,
        "empty": "",
        "escape": "tap up 2\ntick 5\nkey esc\ntick 5\n",
    }


@pytest.mark.parametrize("name", sorted(scripts()))
@pytest.mark.parametrize("car", ["builtin", "file", "odd"])
def test_run_script_rows_are_the_trace_csv(trace_tool, tmp_path, name, car):
    script = scripts()[name]
    options, given = [], None
    if car == "file":
        options, given = ["--car", CAR_FILE], CAR_FILE
    elif car == "odd":
        path = odd_car_file(str(tmp_path))
        options, given = ["--car", path], dict(ODD_CAR)
    rows = rollvex.run_script(script, car=given)
    assert rows.dtype == rollvex.row_dtype
    assert rows_csv(rows) == run_trace(trace_tool, script, *options)


def drive_call_by_call(car, script):
    """The script's commands as Car calls; the state after each tick."""
    states = []
    for line in script.splitlines():
        words = line.split("#")[0].split()
        if not words:
            continue
        count = int(words[-1]) if words[-1].isdigit() else 1
        if words[0] == "tick":
            for _ in range(count):
                car.tick()
                states.append(car.state())
        elif getattr(car, words[0])(words[1], count):
            break
    return np.array(states, dtype=rollvex.row_dtype)


def test_car_calls_drive_as_the_script(tmp_path):
    for given in [None, dict(ODD_CAR)]:
        car = rollvex.Car(**(given or {}))
        assert same_bits(drive_call_by_call(car, MIXED_SCRIPT),
                         rollvex.run_script(MIXED_SCRIPT, car=given))
    # The file's parameters and the same keyword parameters make the same car.
    by_file = rollvex.Car(odd_car_file(str(tmp_path)))
    assert by_file.car_type == rollvex.Car(**ODD_CAR).car_type


def test_ticks_at_once_equal_ticks_one_by_one():
    many, single = rollvex.Car(), rollvex.Car()
    for car in (many, single):
        car.tap("up", 5)
        car.tap("right", 2)
    many.tick(2500)  # long enough to step without the interpreter lock
    for _ in range(2500):
        single.tick()
    assert same_bits(many.state(), single.state())
    assert many.ticks == 2500


def test_snapshot_restores_every_bit():
    car = rollvex.Car(**ODD_CAR)
    car.tap("up", 4)
    car.tick(120)
    car.key("delete")
    snapshot = car.snapshot()
    car.tap("right", 3)
    car.tick(90)
    first = car.state(), car.report(), car.frame(120, 90)
    car.restore(snapshot)
    assert car.ticks == 120
    car.tap("right", 3)
    car.tick(90)
    again = car.state(), car.report(), car.frame(120, 90)
    for a, b in zip(first, again):
        assert same_bits(a, b)
    # A snapshot is a copy: stepping the car leaves it as it was.
    other = rollvex.Car(**ODD_CAR)
    other.restore(snapshot)
    assert other.ticks == 120 and other.state()["rear_slip"]


def test_dicts_hold_the_records_values():
    car = rollvex.Car()
    car.tap("up", 3)
    car.tick(10)
    state, report = car.state_dict(), car.report_dict()
    assert list(state) == list(rollvex.row_dtype.names)
    assert set(report) <= set(state)
    assert state["tick"] == 10 and state["throttle"] == 60.0
    assert isinstance(state["rear_slip"], bool)
    assert all(state[name] == value for name, value in report.items())


def trace_png(tool, folder, script, size, *options):
    path = os.path.join(folder, "frame.png")
    run_trace(tool, script, "--frame", "%dx%d" % size, "--png", path, *options)
    with Image.open(path) as picture:
        return np.asarray(picture.convert("RGB"))


@pytest.mark.parametrize("size", [(800, 600), (173, 91), (1, 1)])
def test_frames_are_the_trace_png(trace_tool, tmp_path, size):
    script = MIXED_SCRIPT + "key f1\ntick 3\n"
    rows, frame = rollvex.run_script(script, car=CAR_FILE, frame=size)
    expected = trace_png(trace_tool, str(tmp_path), script, size, "--car", CAR_FILE)
    assert frame.shape == (size[1], size[0], 3) and frame.dtype == np.uint8
    assert np.array_equal(frame, expected)
    car = rollvex.Car(CAR_FILE)
    drive_call_by_call(car, script)
    assert np.array_equal(car.frame(*size), expected)
    # No tick: the start-up picture.
    _, still = rollvex.run_script("tap up", frame=size)
    assert np.array_equal(still, trace_png(trace_tool, str(tmp_path), "tap up", size))
