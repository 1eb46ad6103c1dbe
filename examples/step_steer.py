"""A step-steer study: 5 s at 40% throttle (about 43 km/h), then the wheels turned at once by each
angle; the yaw rate over the next 3 s, plotted. Usage: step_steer.py [PICTURE] (default
step-steer.png)."""
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

import rollvex

for angle in (0.02, 0.05, 0.1, 0.2):
    car = rollvex.Car()
    car.set(throttle=40)
    car.tick(500)  # 5 s straight ahead
    car.set(steer=angle)  # the step, in rad
    rows = []
    for _ in range(300):  # 3 s after it
        car.tick()
        rows.append(car.state())
    plt.plot([r["time"] - 5 for r in rows], [r["angular_velocity"] for r in rows],
             label="%.2f rad" % angle)
plt.xlabel("time after the step (s)")
plt.ylabel("yaw rate (rad/s)")
plt.legend(title="steer")
plt.savefig(sys.argv[1] if len(sys.argv) > 1 else "step-steer.png", dpi=80)
