#!/usr/bin/python3
"""Car-steps per second of rollvex.Batch against a vectorised NumPy version of the same model,
measured in the same run, with the aims beside the ratios; and the cost of one Car.tick() call.

Every drive takes random key events (a key for about one car in five per step) and a new random
continuous steering angle for every car at every step, as a controller gives them; the last
column drives with the key events alone, so its steering angles are the keys' (k pi/32). NumPy's model
is the same single-track model in double precision with NumPy's own (not correctly rounded)
trigonometry, stepped for all cars at once on one thread.

Usage: python_batch.py [SECONDS]   (per measurement, default 1.0), with the module importable
(PYTHONPATH=build/native/python, or an installed package)."""

import os
import sys
import time

import numpy as np

import rollvex

SIZES = (1, 64, 4096)
KEYS = np.array([0x26, 0x28, 0x25, 0x27, 0x10, 0x20, 0x2D, 0x2E], dtype=np.int64)
REACH = float(np.float32(0.883572876))
INPUT_SETS = 32  # distinct steps of inputs, cycled, made before the clocks start


def make_inputs(n, rng):
    sets = []
    for _ in range(INPUT_SETS):
        keys = np.where(rng.random(n) < 0.2, rng.choice(KEYS, n), -1)
        steer = rng.uniform(-REACH, REACH, n).astype(np.float32)
        sets.append((keys, steer))
    return sets


class NumpyCars:
    """The model for n cars in float64 arrays: the key handler's actions, then one step."""

    def __init__(self, n):
        t = rollvex.Car().car_type
        self.wheelbase, self.a, self.b = t["wheelbase"], t["cg_to_front_axle"], t["cg_to_rear_axle"]
        self.mass, self.inertia = t["mass"], t["inertia"]
        z = lambda: np.zeros(n)
        self.x, self.y, self.vx, self.vy, self.heading, self.omega = z(), z(), z(), z(), z(), z()
        self.steer, self.throttle, self.brake = z(), z(), z()
        self.front_slip = np.zeros(n, dtype=bool)
        self.rear_slip = np.zeros(n, dtype=bool)

    def keys(self, codes):
        up, down = codes == 0x26, codes == 0x28
        self.throttle = np.where(up & (self.throttle < 100), self.throttle + 10, self.throttle)
        self.throttle = np.where(down & (self.throttle >= 10), self.throttle - 10, self.throttle)
        self.steer += np.pi / 32 * ((codes == 0x27) & (self.steer < np.pi / 4))
        self.steer -= np.pi / 32 * ((codes == 0x25) & (self.steer > -np.pi / 4))
        shift, pressed = codes == 0x10, codes >= 0
        self.brake = np.where(shift, 100.0, np.where(pressed, 0.0, self.brake))
        self.throttle = np.where(shift, 0.0, self.throttle)
        self.front_slip = np.where(pressed, (codes == 0x2D) | (codes == 0x20), self.front_slip)
        self.rear_slip = np.where(pressed, (codes == 0x2E) | (codes == 0x20), self.rear_slip)

    def step(self, dt=0.01):
        s, k = np.sin(self.heading), np.cos(self.heading)
        u = self.vx * s + self.vy * k
        w = self.vx * k - self.vy * s
        q = self.wheelbase * 0.5 * self.omega
        moving = u != 0
        safe_u = np.where(moving, u, 1.0)
        yaw = np.where(moving, np.arctan2(q, safe_u), 0.0)
        sideslip = np.where(moving, np.arctan2(w, safe_u), 0.0)
        load = self.mass * 9.8 * 0.5
        front = np.clip(-5.0 * (sideslip + yaw - self.steer), -2, 2) * load
        rear = np.clip(-5.2 * (sideslip - yaw), -2, 2) * load
        front = np.where(self.front_slip, 0.5 * front, front)
        rear = np.where(self.rear_slip, 0.5 * rear, rear)
        traction = (self.throttle - np.where(u > 0, 1.0, -1.0) * self.brake) * 100
        traction = np.where(self.rear_slip, 0.5 * traction, traction)
        fx = traction - (u * 30 + u * np.abs(u) * 5)
        fy = np.cos(self.steer) * front + rear - (w * 30 + w * np.abs(w) * 5)
        torque = self.a * front - self.b * rear
        af, al = fx / self.mass, fy / self.mass
        self.vx += dt * (al * k + af * s)
        self.vy += dt * (af * k - al * s)
        self.x += dt * self.vx
        self.y += dt * self.vy
        self.omega += dt * torque / self.inertia
        self.heading += dt * self.omega


def rate(n, seconds, step):
    """Car-steps per second of step(i) called over and over for about `seconds`."""
    calls = 0
    start = time.perf_counter()
    while True:
        for i in range(INPUT_SETS):
            step(i)
        calls += INPUT_SETS
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            return n * calls / elapsed


def numpy_rate(n, seconds, inputs):
    cars = NumpyCars(n)

    def step(i):
        keys, steer = inputs[i]
        cars.keys(keys)
        cars.steer = steer.astype(np.float64)
        cars.step()
    return rate(n, seconds, step)


def batch_rate(n, seconds, inputs, threads, continuous=True):
    batch = rollvex.Batch(n, threads=threads, trail=False)
    if continuous:
        return rate(n, seconds, lambda i: batch.step(keys=inputs[i][0], steer=inputs[i][1])), batch
    return rate(n, seconds, lambda i: batch.step(keys=inputs[i][0])), batch


def tick_call_us(seconds):
    car = rollvex.Car()
    car.tap("up", 5)
    car.set(steer=0.3)
    tick = car.tick
    calls = 0
    start = time.perf_counter()
    while time.perf_counter() - start < seconds:
        for _ in range(10000):
            tick()
        calls += 10000
    return (time.perf_counter() - start) / calls * 1e6


def agreement():
    """How far NumPy's double-precision model drifts from the model's own, as a check that
    both compute the same drive: the largest position difference after 3 s of a turn."""
    n = 64
    steer = np.random.default_rng(1).uniform(-0.3, 0.3, n).astype(np.float32)
    cars = NumpyCars(n)
    cars.throttle[:] = 60
    cars.steer = steer.astype(np.float64)
    batch = rollvex.Batch(n, trail=False)
    batch.step(throttle=60, steer=steer, ticks=300)
    for _ in range(300):
        cars.step()
    obs = batch.observations
    return max(np.abs(obs[:, 0] - cars.x).max(), np.abs(obs[:, 1] - cars.y).max())


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
    cores = os.cpu_count() or 1
    rng = np.random.default_rng(0)
    print("rollvex.Batch against NumPy, car-steps per second (M/s), %.1f s each, %d cores"
          % (seconds, cores))
    print("%6s %12s %14s %14s %10s %10s %16s" % ("cars", "NumPy", "Batch 1 thr", "Batch all",
                                                 "1 thr/NumPy", "all/NumPy", "keys only 1 thr"))
    results = {}
    for n in SIZES:
        inputs = make_inputs(n, rng)
        numpy = numpy_rate(n, seconds, inputs)
        one, _ = batch_rate(n, seconds, inputs, 1)
        every, batch = batch_rate(n, seconds, inputs, 0)
        keys_only, _ = batch_rate(n, seconds, inputs, 1, continuous=False)
        results[n] = (numpy, one, every)
        print("%6d %12.2f %14.2f %14.2f %10.2f %10.2f %16.2f"
              % (n, numpy / 1e6, one / 1e6, every / 1e6, one / numpy, every / numpy,
                 keys_only / 1e6))
    numpy, one, every = results[4096]
    us = tick_call_us(seconds)
    print()
    print("aim: Batch on one thread at n=4096 at least 2x NumPy:   %.2fx  %s"
          % (one / numpy, "met" if one >= 2 * numpy else "NOT met"))
    print("aim: Batch on every core (%d workers) at least 15x NumPy: %.2fx  %s"
          % (batch.threads, every / numpy, "met" if every >= 15 * numpy else "NOT met"))
    print("aim: one Car.tick() from Python under 1 us:           %.3f us  %s"
          % (us, "met" if us < 1.0 else "NOT met"))
    print("check: NumPy's model and the model after 3 s of a turn differ by %.2g m at most"
          % agreement())


if __name__ == "__main__":
    main()
