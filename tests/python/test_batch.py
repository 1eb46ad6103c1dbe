# Batches: every car's drive equals the same car stepped alone by Car, bit for bit, whatever
# the number of threads; per-car parameters and inputs; resets; bad arrays as exceptions.
import re
import threading

import numpy as np
import pytest

import rollvex
from conftest import same_bits

KEYS = [0x26, 0x28, 0x25, 0x27, 0x10, 0x20, 0x2D, 0x2E, 0x7B, 0x70, 0x41]  # 0x41 has no action


def random_inputs(rng, n, step):
    """One step's inputs as a controller and a keyboard might give them."""
    # The keys reversed and the steering a column of a 2-D array: arrays read in any layout.
    keys = np.where(rng.random(n) < 0.2, rng.choice(KEYS, n), -1)[::-1]
    inputs = {"keys": keys}
    if step % 3 == 0:
        inputs["steer"] = rng.uniform(-0.88, 0.88, (n, 2))[:, 1]
    if step % 5 == 1:
        inputs["throttle"] = rng.uniform(0, 100, n).astype(np.float32)
        inputs["brake"] = np.where(rng.random(n) < 0.3, 100.0, 0.0)
    if step % 7 == 2:
        inputs["rear_slip"] = rng.random(n) < 0.5
    return inputs


def alone(car, inputs, i, ticks):
    """Car i's share of a batch step, given to a single car."""
    if inputs["keys"][i] >= 0:
        car.key(int(inputs["keys"][i]))
    car.set(**{name: inputs[name][i] for name in inputs if name != "keys"})
    car.tick(ticks)


@pytest.mark.parametrize("threads", [1, 3, 0])
def test_every_car_is_the_car_stepped_alone(threads):
    n = 97  # more cars than threads, not a multiple of them
    rng = np.random.default_rng(7)
    masses = rng.uniform(600, 2500, n)
    batch = rollvex.Batch(n, threads=threads, mass=masses, inertia=1800)
    cars = [rollvex.Car(mass=masses[i], inertia=1800) for i in range(n)]
    observations = batch.observations
    for step in range(120):
        inputs = random_inputs(rng, n, step)
        ticks = 1 + step % 3
        assert batch.step(**inputs, ticks=ticks) is observations  # rewritten in place
        for i, car in enumerate(cars):
            alone(car, inputs, i, ticks)
    expected = np.array([car.state() for car in cars], dtype=rollvex.row_dtype)
    assert same_bits(batch.records(), expected)
    fields = [expected[name].astype(np.float64) for name in batch.fields]
    assert same_bits(observations, np.stack(fields, axis=1))
    assert same_bits(batch.car(5).state(), cars[5].state())


def test_thread_counts_give_the_same_bits_on_a_long_drive():
    results = []
    for threads in [1, 2, 5, 0]:
        rng = np.random.default_rng(3)
        # Enough cars that every core of a large machine gets a share.
        batch = rollvex.Batch(1000, threads=threads)
        for step in range(200):
            batch.step(**random_inputs(rng, 1000, step))
        results.append(batch.records())
    assert all(same_bits(r, results[0]) for r in results)


def test_reset_and_the_trail():
    batch = rollvex.Batch(6, trail=False)
    start = batch.records()
    batch.step(keys="up", steer=0.2, rear_slip=1, ticks=50)
    moved = batch.records()
    assert (moved["tick"] == 50).all() and (moved["trail_count"] == 0).all()
    batch.reset([1, 4])
    batch.reset(np.array([True, False, False, False, False, False]))
    rows = batch.records()
    for i in range(6):
        assert same_bits(rows[i], start[i] if i in (0, 1, 4) else moved[i])
    assert same_bits(batch.observations[1], rollvex.Batch(1).observations[0])
    # Without the trail the motion is the same as with it.
    with_trail = rollvex.Batch(6)
    with_trail.step(keys="up", steer=0.2, rear_slip=1, ticks=50)
    for name in rollvex.row_dtype.names:
        if name != "trail_count":
            assert same_bits(with_trail.records()[name], moved[name]), name
    batch.reset()
    assert same_bits(batch.records(), start)


@pytest.mark.parametrize("call, error, message", [
    (lambda b: b.step(steer=[0.1, 0.2]), ValueError, "steer must be one value or an array of 4"),
    (lambda b: b.step(steer=np.zeros((4, 1))), ValueError, "not of shape (4, 1)"),
    (lambda b: b.step(steer=[0, 0, np.nan, 0]), ValueError, "steer nan is not finite (car 2)"),
    (lambda b: b.step(throttle=[0, 0, 0, 101]), ValueError, "throttle 101 is outside 0 ... 100 (car 3)"),
    (lambda b: b.step(front_slip=0.5), ValueError, "front_slip 0.5 is not 0 or 1"),
    (lambda b: b.step(steer=["a"] * 4), TypeError, "steer must be numbers"),
    (lambda b: b.step(wheel=1), TypeError, "unknown control 'wheel'"),
    (lambda b: b.step(keys=[1.5] * 4), TypeError, "keys must be key codes"),
    (lambda b: b.step(keys=[0, 0, 2**33, 0]), ValueError, "key code 8589934592 is not in"),
    # Arrays of the step's own types, read without conversion, are checked as well.
    (lambda b: b.step(steer=np.array([0, 0, np.nan, 0], np.float32)), ValueError,
     "steer nan is not finite (car 2)"),
    (lambda b: b.step(throttle=np.array([0, 0, 0, 100.5])), ValueError,
     "throttle 100.5 is outside 0 ... 100 (car 3)"),
    (lambda b: b.step(steer=np.array([0, 0, 0, 1e300])), ValueError,
     "steer 1.0000000000000001e+300 is outside"),
    (lambda b: b.step(rear_slip=np.array([1, 0, 0.5, 0], np.float32)), ValueError,
     "rear_slip 0.5 is not 0 or 1 (car 2)"),
    (lambda b: b.step(brake=np.array([[0, 0], [0, 0], [0, -1], [0, 0]], np.float32)[:, 1]),
     ValueError, "brake -1 is outside 0 ... 100 (car 2)"),
    (lambda b: b.step(keys=np.array([0, 2**40, 0, 0])), ValueError,
     "key code 1099511627776 is not in 0 ... 4294967295 (car 1)"),
    (lambda b: b.step(keys="nokey"), ValueError, "unknown key name 'nokey'"),
    (lambda b: b.step(ticks=-1), ValueError, "ticks -1 is not in"),
    (lambda b: b.reset([4]), IndexError, "car 4 is not in 0 ... 3"),
    (lambda b: b.reset([True, False]), ValueError, "a mask of cars must have 4 entries"),
    (lambda b: b.reset([0.5]), TypeError, "indices or a mask"),
    (lambda b: b.car(-1), ValueError, "car -1 is not in 0 ... 3"),
])
def test_bad_inputs_step_nothing(call, error, message):
    batch = rollvex.Batch(4, threads=2)
    batch.step(keys="up", ticks=3)
    before = batch.records()
    with pytest.raises(error, match=re.escape(message)):
        call(batch)
    assert same_bits(batch.records(), before)


@pytest.mark.parametrize("args, kwargs, error, message", [
    ((0,), {}, ValueError, "the number of cars 0 is not in 1"),
    ((2.0,), {}, TypeError, "the number of cars must be an int"),
    ((3,), {"threads": -1}, ValueError, "threads -1 is not in 0"),
    ((3,), {"mass": [1, 2]}, ValueError, "mass must be one value or an array of 3"),
    ((3,), {"mass": [1000, -5, 1000]}, ValueError, "mass: -5 is not positive (car 1)"),
    ((3,), {"inertia": np.nan}, ValueError, "inertia: nan is not finite"),
    ((3,), {"mass": [True] * 3}, TypeError, "mass: not a number (a boolean)"),
    ((3,), {"tyre": 1.0}, ValueError, "unknown key 'tyre'"),
])
def test_bad_batches(args, kwargs, error, message):
    with pytest.raises(error, match=re.escape(message)):
        rollvex.Batch(*args, **kwargs)


def test_one_step_at_a_time():
    """A step runs without the interpreter lock: another thread's step, reset or read of the
    cars meanwhile is refused, and the cars end as after the one step."""
    batch = rollvex.Batch(64, threads=2, trail=False)
    running = threading.Thread(target=batch.step, kwargs={"keys": "up", "ticks": 40000})
    refused = set()
    running.start()
    while running.is_alive():
        # Calls that change nothing when they are let through.
        for name, call in [("step", lambda: batch.step(ticks=0)),
                           ("reset", lambda: batch.reset(np.array([], np.int64))),
                           ("records", batch.records), ("car", lambda: batch.car(0))]:
            try:
                call()
            except RuntimeError as e:
                assert "being stepped by another thread" in str(e)
                refused.add(name)
    running.join()
    assert refused == {"step", "reset", "records", "car"}
    alone = rollvex.Batch(64, trail=False)
    alone.step(keys="up", ticks=40000)
    assert same_bits(batch.records(), alone.records())


def test_inputs_are_read_where_they_are():
    """The step reads array inputs in place, with the interpreter lock released. A view of the
    observations, which the step rewrites, is read as they were before it (here in reverse, so
    that each car takes another car's row); values another thread writes meanwhile reach a car
    whole or not at all, never out of range."""
    n = 97
    throttle = rollvex.Batch(1).fields.index("throttle")
    # One thread: its later cars would read rows it has already rewritten.
    viewed, copied = rollvex.Batch(n, threads=1), rollvex.Batch(n, threads=1)
    for batch in (viewed, copied):
        batch.step(throttle=np.arange(n, dtype=np.float32))
    for _ in range(3):
        viewed.step(throttle=viewed.observations[::-1, throttle])
        copied.step(throttle=copied.observations[::-1, throttle].copy())
    assert same_bits(viewed.records(), copied.records())
    assert np.array_equal(viewed.records()["throttle"], np.arange(n)[::-1])

    batch = rollvex.Batch(4096, threads=4, trail=False)
    steer = np.zeros(4096, np.float32)
    done = threading.Event()

    def scribble():
        for value in np.tile(np.float32([0.5, 7.0, np.nan, -0.5, np.inf]), 4000):
            if done.is_set():
                break
            steer[:] = value

    writer = threading.Thread(target=scribble)
    writer.start()
    for _ in range(2000):
        try:
            batch.step(steer=steer)
        except ValueError:
            pass  # a value refused before the step: nothing stepped
    done.set()
    writer.join()
    taken = batch.records()["steer_angle"]
    assert np.all(np.isin(taken, np.float32([0.0, 0.5, -0.5])))
