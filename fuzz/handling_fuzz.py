#!/usr/bin/python3
# The handling package's readers on mutated and random input for a bounded time: the batch
# driver's script reader (every text gives a program within the limits or a DriveError) and the
# report's numbers block (every text gives a checked block or a ReportError, and a checked block
# compares against a fresh one without another exception). Never another exception or a hang.
#
# Usage: handling_fuzz.py SECONDS [SEED]
import json
import os
import random
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "python"))

from rollvex.handling import batch_driver, report, theory  # noqa: E402
from rollvex.handling.trace_driver import DriveError  # noqa: E402

SCRIPTS = [
    "key up 10\ntick 412\nkey down 9\ntick 400\nkey right 1\ntick 1\nkey left 1\ntick 400\n",
    "set steer 0.0490873852\ntick\nset steer -0.00999999978\ntick 3\nset throttle 35\ntick\n",
    "\n\nkey right\n  tick   7  \nset brake 100\n",
]
PIECES = ["key", "tick", "set", "up", "down", "left", "right", "steer", "throttle", "brake",
          "0", "1", "-0", "9", "1000", "1001", "999999", "1000001", "1e400", "nan", "inf",
          "0.5e-3", ".5", "5.", "+1", "-", "e", "\n", " ", "\t", "\r", "١٢", "1_0", "\x00"]


def numbers_seed():
    car = {name: float(getattr(theory.Car(), name)) for name in theory.Car.__dataclass_fields__}
    data = {"format": report.FORMAT_VERSION, "cars": [{
        "name": "car", "car": car, "body": [3.0, 1.5],
        "characteristics": [["understeer gradient (linear range)", "deg/g", 0.436, 0.441],
                            ["critical speed", "m/s", None, None]],
        "steady": [[2.0, 0.1, 0.05, 0.001, None], [4.0, None, None, None, "spun at 3.9 m/s"]],
        "frequency": [[0.25, 3.8, -4.0, None]],
        "ramp": [[4.0, 0.4, 0.1, 0.017, 0.05]], "ramp_end": "left the circle at 29.7 m/s",
        "problems": []}]}
    return data, ('<html><script type="application/json" id="rollvex-handling-numbers">\n'
                  + json.dumps(data, indent=1) + "\n</script></html>\n")


def mutate(rng, text):
    out = list(text)
    for _ in range(rng.randint(1, 8)):
        kind = rng.randrange(5)
        at = rng.randint(0, len(out))
        if kind == 0 and out:  # drop a run
            del out[at:at + rng.randint(1, 8)]
        elif kind == 1:  # a known word or value
            out[at:at] = list(rng.choice(PIECES))
        elif kind == 2 and out:  # a character changed
            out[min(at, len(out) - 1)] = chr(rng.randrange(1, 0x250))
        elif kind == 3 and out:  # a run repeated
            a = rng.randint(0, len(out) - 1)
            out[at:at] = out[a:a + rng.randint(1, 40)] * rng.randint(1, 50)
        else:  # deep nesting, for the JSON
            out[at:at] = list("[" * rng.randint(1, 3000))
    return "".join(out)[:200_000]


def check_script(text):
    try:
        events, ticks = batch_driver.program(text)
    except DriveError:
        return
    assert 0 <= ticks <= batch_driver.MAX_TICKS, ticks
    for at, ops in events.items():
        assert 0 <= at <= ticks and len(ops) <= batch_driver.MAX_KEYS * len(text), at


def check_numbers(text, fresh):
    try:
        data = report.numbers_from_text(text, "fuzz.html")
    except report.ReportError:
        return
    lines = report.compare(data, fresh)
    assert all(isinstance(line, str) for line in lines)


def main():
    if len(sys.argv) not in (2, 3) or not sys.argv[1].isdigit() or int(sys.argv[1]) < 1:
        print("usage: handling_fuzz.py SECONDS [SEED]", file=sys.stderr)
        return 2
    seed = int(sys.argv[2]) if len(sys.argv) == 3 else int(time.time())
    rng = random.Random(seed)
    fresh, page = numbers_seed()
    check_numbers(page, fresh)  # the seed itself reads back
    stop = time.monotonic() + int(sys.argv[1])
    runs = 0
    while time.monotonic() < stop:
        script = mutate(rng, rng.choice(SCRIPTS))
        numbers = mutate(rng, page)
        try:
            check_script(script)
            check_numbers(numbers, fresh)
        except Exception:
            name = f"handling-fuzz-{seed}-{runs}"
            with open(name + ".script", "w", encoding="utf-8", errors="surrogatepass") as f:
                f.write(script)
            with open(name + ".html", "w", encoding="utf-8", errors="surrogatepass") as f:
                f.write(numbers)
            print(f"handling_fuzz: a fault with seed {seed} after {runs} runs (inputs in "
                  f"{name}.*)", file=sys.stderr)
            raise
        runs += 1
    print(f"handling_fuzz: {runs} runs of each reader, seed {seed}, no fault")
    return 0


if __name__ == "__main__":
    sys.exit(main())
