#!/usr/bin/env python3
"""Stress run of the real rollvex2018.exe under Wine on an Xvfb display of its own.

Resizes the window over a hundred times, down to a single pixel and up beyond the screen,
minimises and restores it, sends bursts of keys (taps a few milliseconds apart, keys held long
enough for the server's auto-repeat, a seeded random mix of every key the program knows), and
then expects a correct frame for the client size and a clean exit with code 0 on Esc.

Usage: window_stress_test.py PROGRAM.exe WINEPREFIX. Needs what e2e_test.py needs; shares its
helpers, display and artifacts folder."""

import random
import subprocess
import sys
import time

from e2e_test import (PICTURE_TIMEOUT, Failure, axle_lines, changing, picture_check,
                      run_scenarios, start_picture, wait_for)

# The resize storm: single pixels, single rows and columns, odd sizes, the panel cut off, and
# sizes beyond the 1024 x 768 screen, each round ending at an ordinary size.
STORM = [(1, 1), (640, 480), (2, 1), (1, 2), (1024, 768), (3, 3), (1600, 1200), (17, 5),
         (1, 700), (900, 1), (301, 203), (2000, 1500), (1, 1), (800, 600)]
STORM_ROUNDS = 8
# Sizes the window is minimised from and restored to, all within the screen for a full picture.
MINIMISE_FROM = [(640, 480), (1, 1), (900, 700)]

# Colour of the throttle bar on screen (red, green, blue), and a pixel of it that only a full
# throttle reaches: the bar rises from y = 120 by one pixel per unit, beside its frame at x = 400.
THROTTLE = (100, 0, 0)
FULL_THROTTLE_PIXEL = (401, 25)

# The server's auto-repeat starts after 660 ms and repeats 25 times a second: a hold this long
# gives some 45 presses, more than the ten that take the throttle from 0 to 100.
HOLD_SECONDS = 2.5

# Keys of the random burst: every key of the program's table but Esc, Shift among them, and
# keys it ignores. Page Up and Page Down (the zoom) come in a burst of their own that leaves
# the scale where it was; Alt and F10 would open the system menu.
RANDOM_KEYS = ["Up", "Down", "Left", "Right", "space", "Insert", "Delete", "F1", "F2", "F12",
               "Shift_L", "a", "z", "1", "Home", "End", "Tab", "Return", "F5"]
RANDOM_BURST = 400


def resize(program, w, h):
    program.x("xdotool", "windowsize", str(program.window), str(w), str(h))


def settle_at(program, w, h):
    """Waits for the client area to be w x h and, where the whole picture fits, a frame of the
    car at rest drawn for it; a smaller one is only checked for its size."""
    wait_for(lambda: program.client_size() == (w, h), PICTURE_TIMEOUT,
             "a %dx%d client area" % (w, h))
    if w >= 640 and h >= 480:
        wait_for(picture_check(program, start_picture(w, h)), PICTURE_TIMEOUT,
                 "the car centred on (%d, %d) and the panel" % (w // 2, h // 2))
    else:
        wait_for(picture_check(program, picture_size(w, h)), PICTURE_TIMEOUT,
                 "a %dx%d picture" % (w, h))


def picture_size(w, h):
    def judge(p):
        return [] if (p.width, p.height) == (w, h) else ["picture %dx%d" % (p.width, p.height)]
    return judge


def alive(program, after):
    if program.process.poll() is not None:
        raise Failure("the program ended with code %d after %s"
                      % (program.process.returncode, after))


def resize_storm(program):
    """Resizes in quick succession; after each round the frame matches the last size."""
    count = 0
    for _ in range(STORM_ROUNDS):
        for w, h in STORM:
            resize(program, w, h)
            count += 1
        alive(program, "%d resizes" % count)
        settle_at(program, *STORM[-1])
    # The smallest size Wine takes, and back.
    resize(program, 1, 1)
    settle_at(program, 1, 1)
    resize(program, 640, 480)
    settle_at(program, 640, 480)
    print("ok: %d resizes down to 1x1 and up to 2000x1500, the frame follows" % (count + 2))


def minimise_and_restore(program):
    """Minimised there is no buffer and no frame; restored, the frame comes back at its size.
    Each cycle starts from another size, the single pixel among them. Without a window manager
    the X window stays as it is, so where the picture fits the car is set moving and its frames
    are seen to stop and come back."""
    for w, h in MINIMISE_FROM:
        resize(program, w, h)
        settle_at(program, w, h)
        moving = w >= 640 and h >= 480
        if moving:
            program.tap("Up", 2)
            wait_for(lambda: changing(program, 0.5), PICTURE_TIMEOUT, "the car to move")
        program.system_menu("n")
        if moving:
            wait_for(lambda: not changing(program, 1.0), PICTURE_TIMEOUT,
                     "the frames to stop while minimised at %dx%d" % (w, h))
        alive(program, "minimising at %dx%d" % (w, h))
        program.system_menu("r")
        if moving:
            wait_for(lambda: changing(program, 0.5), PICTURE_TIMEOUT, "frames after restoring")
            program.keys("F12")
        settle_at(program, w, h)
    resize(program, 640, 480)
    settle_at(program, 640, 480)
    print("ok: minimised and restored %d times, the frame comes back" % len(MINIMISE_FROM))


def hold(program, key, seconds):
    program.x("xdotool", "windowfocus", "--sync", str(program.window))
    program.x("xdotool", "keydown", key)
    try:
        time.sleep(seconds)
    finally:
        program.x("xdotool", "keyup", key)


def taps(program, key, times, delay_ms=5):
    program.x("xdotool", "windowfocus", "--sync", str(program.window))
    program.x("xdotool", "key", "--repeat", str(times), "--delay", str(delay_ms), key,
              timeout=20 + times * delay_ms / 1000)


def full_throttle(picture):
    return picture.at(*FULL_THROTTLE_PIXEL) == THROTTLE


def key_bursts(program):
    # Held Up: only the auto-repeat's presses bring the throttle to 100.
    hold(program, "Up", HOLD_SECONDS)
    wait_for(picture_check(program, lambda p: [] if full_throttle(p) else
                           ["the throttle bar is not full"]),
             PICTURE_TIMEOUT, "full throttle from a held Up")
    print("ok: a held key auto-repeats: full throttle")
    hold(program, "Left", HOLD_SECONDS)
    taps(program, "Right", 60)
    taps(program, "Down", 60)
    # Zoom through zero to a negative scale and back: 25 taps are 50 steps of 1 each way.
    taps(program, "Prior", 25)
    alive(program, "zooming to a negative scale")
    taps(program, "Next", 25)
    hold(program, "Shift_L", 1.0)
    # A seeded random mix, two milliseconds apart, while the frames keep coming.
    mix = random.Random(2018)
    burst = [mix.choice(RANDOM_KEYS) for _ in range(RANDOM_BURST)]
    program.x("xdotool", "windowfocus", "--sync", str(program.window))
    program.x("xdotool", "key", "--delay", "2", *burst, timeout=60)
    alive(program, "the key bursts")
    print("ok: keys held with auto-repeat, 170 quick taps and %d random keys" % RANDOM_BURST)

    # Reset, axle lines off: the car at rest at the centre of the original scale again.
    program.keys("F12", "F2")
    settle_at(program, 640, 480)
    wait_for(picture_check(program, axle_lines(640, 480, False)), PICTURE_TIMEOUT,
             "the axle lines to go")


def stress(program):
    w, h = program.client_size()
    print("client area %dx%d" % (w, h))
    wait_for(picture_check(program, start_picture(w, h)), PICTURE_TIMEOUT, "the first frame")
    start = time.monotonic()
    resize_storm(program)
    minimise_and_restore(program)
    key_bursts(program)
    # The last picture at a new size: drawn after all of it, where it belongs for that size.
    resize(program, 800, 600)
    settle_at(program, 800, 600)
    print("ok: after the stress, a correct 800x600 frame (%.0f s)" % (time.monotonic() - start))
    program.keys("Escape")
    program.expect_exit_zero("Esc after the stress")


def main():
    return run_scenarios((stress,), "window_stress_test.py")


if __name__ == "__main__":
    sys.exit(main())
