"""The car model stepped from Python: cars driven by keys, scripts run as the trace tool runs
them, and frames drawn as its PNG files.

    car = rollvex.Car()            # the built-in car; Car("car.toml") or Car(mass=1200.0)
    car.tap("up", 5)               # key events by name or code
    car.tick(100)                  # 100 steps of 0.01 s
    car.state()["forward_speed"]   # the trace's columns as a NumPy record
"""

import os

import numpy as np

try:
    from ._rollvex import Batch, Car, Snapshot, report_dtype, row_dtype
except ImportError as _missing:  # the source tree: its pure-Python parts still import
    _extension_error = _missing

    def __getattr__(name):
        raise ImportError("rollvex.%s needs the compiled extension rollvex._rollvex, which is not "
                          "built here (build with -DROLLVEX_PYTHON=ON or pip install .): %s"
                          % (name, _extension_error))
else:
    _extension_error = None

__all__ = ["Batch", "Car", "Snapshot", "row_dtype", "report_dtype", "as_dict", "run_script"]

# The frame size the trace tool's --png draws when none is given.
default_frame = (800, 600)


def as_dict(record):
    """A record's fields as a dict of Python numbers and bools (a float32 widened exactly)."""
    return {name: record[name].item() for name in record.dtype.names}


def _state_dict(self):
    """The state as a dict: state() with Python values."""
    return as_dict(self.state())


def _report_dict(self):
    """The last step's report as a dict."""
    return as_dict(self.report())


if _extension_error is None:
    Car.state_dict = _state_dict
    Car.report_dict = _report_dict


def _script_bytes(script):
    if isinstance(script, str):
        return script.encode("utf-8")
    if isinstance(script, (bytes, bytearray)):
        return bytes(script)
    if isinstance(script, os.PathLike):
        with open(script, "rb") as f:
            return f.read()
    raise TypeError(
        "a script is its text (str or bytes) or a path (os.PathLike), not "
        + type(script).__name__)


def _car(car):
    if car is None:
        return Car()
    if isinstance(car, Car):
        return car
    if isinstance(car, (str, os.PathLike)):
        return Car(car)
    if isinstance(car, dict):
        return Car(**car)
    raise TypeError(
        "car is a Car, a car file's path or a dict of parameters, not " + type(car).__name__)


def _frame_size(frame):
    if frame is None or frame is False:
        return None
    if frame is True:
        return default_frame
    if isinstance(frame, (tuple, list)) and len(frame) == 2:
        return tuple(frame)
    raise TypeError("frame is True, None or a (width, height) pair, not " + repr(frame))


def run_script(script, car=None, frame=None):
    """Runs a trace script from start-up as rollvex-trace does.

    script: the text (str or bytes), or a path (pathlib.Path) to read it from.
    car: None for the built-in car, a Car (its car type; the run starts afresh), a car file's
        path, or a dict of car parameters.
    frame: None, True for 800x600, or (width, height): the last tick's frame as well.

    Returns the rows as a structured array with the trace's CSV columns (row_dtype), or
    (rows, frame) when a frame is asked for: an (height, width, 3) uint8 array equal to
    `rollvex-trace --png`. An Esc in the script ends the rows there.
    """
    size = _frame_size(frame)
    rows, picture = _run_script(_script_bytes(script), _car(car), size)
    return rows if size is None else (rows, picture)


if _extension_error is None:
    from ._rollvex import _run_script  # noqa: E402  (kept out of __all__)
