"""Seeded random trace scripts for the tests that run the same drives through two builds."""
import random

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
