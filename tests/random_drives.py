"""Seeded random and long trace scripts for the tests that run the same drives through two
builds."""
import random

# Full lock to the right (one right-arrow event turns the wheels 0.098 rad) and full throttle:
# about 2.7 rad/s, so the heading passes 1,000 rad after some 40,000 ticks.
FULL_LOCK = "key right 40\ntap up 10\ntick 60000\n"
# Full throttle with the wheels turned for half a second and then back to within 3e-9 rad: the
# car runs some 40 km nearly straight, its heading a small angle.
NEARLY_STRAIGHT = "key right 1\ntap up 10\ntick 50\nkey left 1\ntick 100000\n"
# Full throttle, then the brake held (Shift's release does not let go): the car stops and
# shudders about zero speed for half a minute.
BRAKE_SHUDDER = "tap up 5\ntick 300\nkey shift\ntick 3000\n"

# Every key with an action; the function keys only change the picture.
KEYS = ["up", "down", "left", "right", "shift", "space", "insert", "delete", "pgup", "pgdn",
        "f1", "f2"]


def random_drive(seed, keys=KEYS):
    """Thirty commands: key events, taps and runs of up to 400 ticks."""
    rng = random.Random(seed)
    lines = []
    for _ in range(30):
        kind = rng.random()
        if kind < 0.35:
            lines.append("key %s %d" % (rng.choice(keys), rng.randint(1, 6)))
        elif kind < 0.55:
            lines.append("tap %s %d" % (rng.choice(keys), rng.randint(1, 4)))
        else:
            lines.append("tick %d" % rng.randint(1, 400))
    return "\n".join(lines) + "\n"
