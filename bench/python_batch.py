#!/usr/bin/python3
"""Car-steps per second of rollvex.Batch against a vectorised NumPy version of the same model,
measured in the same run, with the aims beside the ratios; and the cost of one Car.tick() call.

Every drive takes random key events (a key for about one car in five per step) and a new random
continuous steering angle for every car at every step, as a controller gives them; the last
column drives with the key events alone, so its steering angles are the keys' (k pi/32). NumPy's model
is the same single-track model in double precision with NumPy's own (not correctly rounded)
trigonometry, stepped for all cars at once on one thread.

Every figure is the median of a few rounds, the cases alternated within each round, with the
lowest and highest beside; the ratios are taken within each round. Every core is as many
workers as the machine has cores; the scaling efficiency is that rate over the workers times
the one-thread rate. The load average is printed, and the cores the process was given while
stepping on every core (its CPU time over the wall time; workers that wait for the caller
spin a little first, so an idle core given to it counts too): on a busy machine the every-core
figures are bounded by the cores the other work leaves free.

Usage: python_batch.py [SECONDS [ROUNDS]]   (per measurement, default 1.0; rounds, default 3),
with the module importable (PYTHONPATH=build/native/python, or an installed package)."""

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


def lane_step_note():
    """Whether the batch steps in lanes here: where the processor has AVX2 or AVX-512 (read from
    /proc/cpuinfo where there is one), car by car elsewhere."""
    try:
        with open("/proc/cpuinfo") as f:
            flags = next((line.split() for line in f if line.startswith("flags")), None)
    except OSError:
        flags = None
    if flags is None:
        return "the processor's instruction sets unknown"
    if all(flag in flags for flag in ("avx512f", "avx512dq", "avx512vl", "avx512bw")):
        return "AVX-512: groups of eight cars stepped in lanes"
    if "avx2" in flags:
        return "AVX2: groups of eight cars stepped in lanes, in halves of four"
    return "no AVX2: every car stepped alone (the lane step is slower here)"


def cpu_seconds():
    t = os.times()
    return t.user + t.system


def rate(n, seconds, step, cores=None):
    """Car-steps per second of step(i) called over and over for about `seconds`; the CPU
    seconds the process took per second (the cores it was given) appended to `cores`."""
    calls = 0
    cpu = cpu_seconds()
    start = time.perf_counter()
    while True:
        for i in range(INPUT_SETS):
            step(i)
        calls += INPUT_SETS
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            if cores is not None:
                cores.append((cpu_seconds() - cpu) / elapsed)
            return n * calls / elapsed


def numpy_stepper(n, inputs):
    cars = NumpyCars(n)

    def step(i):
        keys, steer = inputs[i]
        cars.keys(keys)
        cars.steer = steer.astype(np.float64)
        cars.step()
    return step


def batch_stepper(batch, inputs, continuous=True):
    if continuous:
        return lambda i: batch.step(keys=inputs[i][0], steer=inputs[i][1])
    return lambda i: batch.step(keys=inputs[i][0])


def spread(values):
    """The median and the range of the rounds' figures."""
    v = sorted(values)
    return v[len(v) // 2], v[0], v[-1]


def show(values, scale=1e-6):
    m, low, high = spread(values)
    return "%.2f (%.2f-%.2f)" % (m * scale, low * scale, high * scale)


def tick_call_us(seconds):
    car = rollvex.Car()
    car.tap("up", 5)
    car.set(steer=0.3)
    return call_us(car.tick, seconds, 10000)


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


def call_us(f, seconds, batch=50):
    """Microseconds per call of f(), called in runs of `batch` for about `seconds`."""
    f()
    calls = 0
    start = time.perf_counter()
    while time.perf_counter() - start < seconds:
        for _ in range(batch):
            f()
        calls += batch
    return (time.perf_counter() - start) / calls * 1e6


def where_the_time_goes(n, batch, inputs, seconds):
    """Per-call microseconds of a step's parts: the call with nothing to do (a step of no
    ticks: the hand-off to the workers and the observations), with the inputs (checked, read
    and applied to the cars), and the whole step of one tick."""
    keys, steer = inputs[0]
    return [call_us(lambda: batch.step(ticks=0), seconds),
            call_us(lambda: batch.step(keys=keys, steer=steer, ticks=0), seconds),
            call_us(lambda: batch.step(keys=keys, steer=steer), seconds)]


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    cores = os.cpu_count() or 1
    load = os.getloadavg()[0]
    rng = np.random.default_rng(0)
    print("rollvex.Batch against NumPy, million car-steps per second: median (lowest-highest) "
          "of %d alternated rounds of %.1f s each, on %d cores" % (rounds, seconds, cores))
    print("step: " + lane_step_note())
    print("load average %.1f before the run%s" % (
        load, ": the machine is busy, the every-core figures are bounded by the cores others "
        "leave free" if load > 1 else ""))
    print("%6s %18s %18s %22s %18s %8s %8s %18s %16s"
          % ("cars", "NumPy", "Batch 1 thread", "Batch every core", "efficiency",
             "1/NumPy", "all/NumPy", "keys only 1 thr", "cores used"))
    results = {}
    for n in SIZES:
        inputs = make_inputs(n, rng)
        one_batch = rollvex.Batch(n, threads=1, trail=False)
        all_batch = rollvex.Batch(n, threads=0, trail=False)
        keys_batch = rollvex.Batch(n, threads=1, trail=False)
        steppers = [numpy_stepper(n, inputs), batch_stepper(one_batch, inputs),
                    batch_stepper(all_batch, inputs), batch_stepper(keys_batch, inputs, False)]
        figures = [[] for _ in steppers]
        cores_used = []
        for _ in range(rounds):
            for stepper, kept in zip(steppers, figures):
                kept.append(rate(n, seconds, stepper,
                                 cores_used if stepper is steppers[2] else None))
        numpy, one, every, keys_only = figures
        workers = all_batch.threads
        # Ratios within each round, where the machine's load touches both figures alike.
        efficiency = [e / (workers * o) for e, o in zip(every, one)]
        one_ratio = [o / m for o, m in zip(one, numpy)]
        all_ratio = [e / m for e, m in zip(every, numpy)]
        results[n] = (workers, one_ratio, all_ratio, efficiency, one_batch, all_batch, inputs)
        print("%6d %18s %18s %14s %2d workers %18s %8.2f %8.2f %18s %16s"
              % (n, show(numpy), show(one), show(every), workers, show(efficiency, 1),
                 spread(one_ratio)[0], spread(all_ratio)[0], show(keys_only),
                 show(cores_used, 1)))
    n = SIZES[-1]
    workers, one_ratio, all_ratio, efficiency, one_batch, all_batch, inputs = results[n]
    print()
    print("where a step's time goes at %d cars, us per call (no ticks: the hand-off and the "
          "observations; then the inputs checked, read and applied; then one tick):" % n)
    for name, batch in (("1 thread", one_batch), ("%d workers" % workers, all_batch)):
        parts = where_the_time_goes(n, batch, inputs, seconds / 4)
        print("  %-11s no ticks %8.1f   with the inputs %8.1f   one tick %8.1f"
              % (name, parts[0], parts[1], parts[2]))
    us = tick_call_us(seconds)
    print()
    print("aim: Batch on one thread at n=%d at least 2x NumPy:          %.2fx (%.2f-%.2f)  %s"
          % ((n,) + spread(one_ratio) + ("met" if spread(one_ratio)[0] >= 2 else "NOT met",)))
    print("aim: Batch on every core (%d workers) at least 15x NumPy:     %.2fx (%.2f-%.2f)  %s"
          % ((workers,) + spread(all_ratio)
             + ("met" if spread(all_ratio)[0] >= 15 else "NOT met",)))
    print("     scaling efficiency (every core / (workers x one thread)): %.2f (%.2f-%.2f); "
          "with it at 1, every core would be %.1fx NumPy"
          % (spread(efficiency) + (workers * spread(one_ratio)[0],)))
    print("aim: one Car.tick() from Python under 1 us:                  %.3f us  %s"
          % (us, "met" if us < 1.0 else "NOT met"))
    print("check: NumPy's model and the model after 3 s of a turn differ by %.2g m at most"
          % agreement())
    print("load average %.1f after the run" % os.getloadavg()[0])


if __name__ == "__main__":
    main()
