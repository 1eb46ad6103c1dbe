# Bad input to the module: each a Python exception with a message that names the fault, never
# a crash, and a car left as it was.
import math
import re

import numpy as np
import pytest

import rollvex


@pytest.mark.parametrize("parameters, error, message", [
    ({"mass": -1}, ValueError, "mass: -1 is not positive"),
    ({"mass": 0.0}, ValueError, "mass: 0 is not positive"),
    ({"inertia": math.nan}, ValueError, "inertia: nan is not finite"),
    ({"wheelbase": -math.inf}, ValueError, "wheelbase: -inf is not finite"),
    ({"mass": 1e39}, ValueError, "does not fit a float"),
    ({"mass": 1e-46}, ValueError, "is zero as a float"),
    ({"mass": 2**70}, ValueError, "does not fit 64 bits"),
    ({"mass": True}, TypeError, "mass: not a number (a boolean)"),
    ({"mass": "1500"}, TypeError, "mass: not a number (str)"),
    ({"mass": [1.0]}, TypeError, "mass: not a number (list)"),
    ({"tyre": 1.0}, ValueError, "unknown key 'tyre'"),
])
def test_bad_car_parameters(parameters, error, message):
    with pytest.raises(error, match=re.escape(message)):
        rollvex.Car(**parameters)


def test_car_parameter_messages_are_the_car_files(tmp_path):
    path = tmp_path / "bad.toml"
    path.write_text("mass = -2.5\n")
    with pytest.raises(ValueError) as from_file:
        rollvex.Car(path)
    with pytest.raises(ValueError) as from_keywords:
        rollvex.Car(mass=-2.5)
    assert str(from_file.value) == "%s:1: %s" % (path, from_keywords.value)
    # NumPy numbers are numbers; a keyword overrides the file.
    path.write_text("mass = 900\n")
    assert rollvex.Car(path, mass=np.float32(1200.5)).car_type["mass"] == 1200.5
    assert rollvex.Car(path, inertia=np.int64(7)).car_type["mass"] == 900


def test_bad_car_files(tmp_path):
    for text, message in [("mass = 'heavy'\n", "mass: not a number (a string)"),
                          ("[car]\n", "unknown key 'car'"),
                          ("mass = = 1\n", "TOML syntax error")]:
        (tmp_path / "car.toml").write_text(text)
        with pytest.raises(ValueError, match=re.escape(message)):
            rollvex.Car(tmp_path / "car.toml")
    with pytest.raises(ValueError, match="cannot open"):
        rollvex.Car(tmp_path / "missing.toml")
    with pytest.raises(TypeError):
        rollvex.Car(b"car.toml")


@pytest.mark.parametrize("call, error, message", [
    (lambda c: c.key("nosuchkey"), ValueError, "unknown key name 'nosuchkey'"),
    (lambda c: c.tap("0xZZ"), ValueError, "bad key code"),
    (lambda c: c.key(-1), ValueError, "key code -1 is not in"),
    (lambda c: c.key(2**32), ValueError, "key code 4294967296 is not in"),
    (lambda c: c.key(1.0), TypeError, "a key is a name"),
    (lambda c: c.key(None), TypeError, "a key is a name"),
    (lambda c: c.tap("up", -2), ValueError, "count -2 is not in"),
    (lambda c: c.tap("up", 2.0), TypeError, "count must be an int"),
    (lambda c: c.tick(math.nan), TypeError, "must be an int, not float"),
    (lambda c: c.tick(10**11), ValueError, "is not in 0"),
    (lambda c: c.tick(True), TypeError, "must be an int, not bool"),
    (lambda c: c.frame(0, 10), ValueError, "width 0 is not in 1"),
    (lambda c: c.frame(10, 16385), ValueError, "height 16385 is not in 1"),
    (lambda c: c.frame(10.5, 10), TypeError, "width must be an int"),
    (lambda c: c.restore("snapshot"), TypeError, "incompatible function arguments"),
])
def test_bad_car_calls_leave_the_car_as_it_was(call, error, message):
    car = rollvex.Car()
    car.tap("up", 2)
    car.tick(5)
    before = car.state()
    with pytest.raises(error, match=re.escape(message)):
        call(car)
    assert car.state().tobytes() == before.tobytes()


@pytest.mark.parametrize("args, error, message", [
    (("bogus 3",), ValueError, "script line 1: unknown command 'bogus'"),
    (("tick\ntap\n",), ValueError, "script line 2: missing key"),
    (("tick 99999999999",), ValueError, "too large"),
    (("tick\rtick",), ValueError, "CR alone"),
    ((3,), TypeError, "a script is its text"),
    (("tick", 3), TypeError, "car is a Car"),
    (("tick", {"mass": -1}), ValueError, "mass: -1 is not positive"),
    (("tick", None, (0, 5)), ValueError, "width 0 is not in 1"),
    (("tick", None, (5,)), TypeError, "frame is True, None or a"),
    (("tick", None, "800x600"), TypeError, "frame is True, None or a"),
])
def test_bad_run_script_arguments(args, error, message):
    with pytest.raises(error, match=re.escape(message)):
        rollvex.run_script(*args)


def test_run_script_reads_paths_and_bytes(tmp_path):
    (tmp_path / "s.txt").write_bytes(b"\xef\xbb\xbftap up 2\r\ntick 3\r\n")
    by_path = rollvex.run_script(tmp_path / "s.txt")
    by_bytes = rollvex.run_script((tmp_path / "s.txt").read_bytes())
    assert len(by_path) == 3 and by_path.tobytes() == by_bytes.tobytes()
    with pytest.raises(FileNotFoundError):
        rollvex.run_script(tmp_path / "missing.txt")
