#!/usr/bin/env python3
"""End-to-end test of the real rollvex2018.exe under Wine on an Xvfb display of its own.

Checks from screenshots what a person would see: the car and the panel where they belong for the
client size, the car driving up the window, the axle lines, the car centred after a resize, the
program still answering keys after being minimised and restored, and a clean exit with code 0
on Esc, on the window's close request and on Alt+F4.

Usage: e2e_test.py PROGRAM.exe WINEPREFIX. Needs Xvfb, xdotool, ImageMagick's import, xwininfo
and Wine. Screenshots of a failed check are left in e2e-artifacts beside the prefix."""

import ctypes
import ctypes.util
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PREFIX_INIT = os.path.join(HERE, "..", "..", "..", "cmake", "wine-prefix-init")
# Every Wine process on the prefix starts through it: it sets the environment the prefix is
# made for (its fonts among it).
WINE_RUN = os.path.join(HERE, "..", "..", "..", "cmake", "wine-run")

SCREEN = (1024, 768)
TITLE = "Rollvex2018"

# Colours as seen on screen, (red, green, blue).
BODY = (160, 0, 0)      # dark red
WHEEL = (0, 160, 0)     # green
AXLE = (0, 0, 160)      # dark blue
GAUGE = (0, 100, 100)   # the velocity gauges' circles
NEEDLE = (0, 100, 0)
BLACK = (0, 0, 0)

# The default car at scale 20 pixels per metre: half of the 1.5 m x 3 m body, the axles 1 m
# either side of the centre, and the 0.3 m x 0.7 m wheels' outer edges 3 pixels out.
HALF_WIDTH = 15
HALF_LENGTH = 30
AXLE_OFFSET = 20
WHEEL_EDGE = 18
AXLE_LINE = 100

# Bounds of every wait, in seconds: generous, for a loaded machine.
START_TIMEOUT = 60
PICTURE_TIMEOUT = 30
EXIT_TIMEOUT = 15


class Failure(Exception):
    pass


def run(args, timeout=20, **kwargs):
    return subprocess.run(args, timeout=timeout, check=True, capture_output=True, **kwargs)


class Picture:
    """An RGB screenshot with pixel look-ups."""

    def __init__(self, ppm):
        # P6 header: magic, width, height, maximum value, each followed by white space.
        fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
        if not fields or fields.group(3) != b"255":
            raise Failure("screenshot is not an 8-bit PPM")
        self.width, self.height = int(fields.group(1)), int(fields.group(2))
        self.pixels = ppm[fields.end():]

    def at(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def near(self, x, y, colour, reach=1):
        """Whether the colour is within reach pixels of (x, y)."""
        return any(self.at(x + dx, y + dy) == colour
                   for dy in range(-reach, reach + 1) for dx in range(-reach, reach + 1))

    def points(self, colour):
        target = bytes(colour)
        found = []
        at = self.pixels.find(target)
        while at >= 0:
            if at % 3 == 0:
                found.append(((at // 3) % self.width, (at // 3) // self.width))
            at = self.pixels.find(target, at + 1)
        return found

    def centre_of(self, colour):
        """The middle of the colour's bounding box, or None when it is absent."""
        pts = self.points(colour)
        if not pts:
            return None
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        return ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2)


class Display:
    """An Xvfb server on a free display number, which it picks itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            # -noreset: without it the server resets whenever its last client leaves, and a
            # program started during the reset finds no display.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + START_TIMEOUT
        os.set_blocking(read_end, False)
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.server.poll() is not None:
                self.close()
                raise Failure("Xvfb did not start")
            try:
                chunk = os.read(read_end, 16)
            except BlockingIOError:
                time.sleep(0.05)
                continue
            if not chunk:
                time.sleep(0.05)
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()


class Program:
    """rollvex2018.exe under Wine, its window and the input a person would give it."""

    def __init__(self, exe, prefix, display, log_path):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display.name, ROLLVEX_WINEPREFIX=prefix)
        self.log = open(log_path, "w")
        self.process = subprocess.Popen([WINE_RUN, exe], env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.window = self.find_window()

    def x(self, *args, timeout=20):
        return run(list(args), timeout=timeout, env=self.env).stdout.decode()

    def find_window(self):
        """The program's window once it is mapped: a first Wine start names the window well
        before it shows it, and a resize asked for in between is lost."""
        deadline = time.monotonic() + START_TIMEOUT
        named = None
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure("the program ended at start with code %d" % self.process.returncode)
            found = subprocess.run(["xdotool", "search", "--name", "^%s$" % TITLE],
                                   env=self.env, capture_output=True, timeout=20)
            ids = found.stdout.split()
            if ids:
                named = int(ids[0])
                info = subprocess.run(["xwininfo", "-id", str(named)], env=self.env,
                                      capture_output=True, timeout=20).stdout
                if b"Map State: IsViewable" in info:
                    return named
            time.sleep(0.2)
        if named is not None:
            raise Failure("the window named %s was not shown within %d s" % (TITLE, START_TIMEOUT))
        raise Failure("no window named %s within %d s" % (TITLE, START_TIMEOUT))

    def resize(self, width, height):
        """Sizes the client area, asking again while it is not there yet: the request is cheap
        and idempotent, and one sent while Wine was still setting the window up is dropped. A
        program that stops answering still fails the wait."""
        def check():
            if self.process.poll() is not None:
                raise Failure("the program ended with code %d" % self.process.returncode)
            size = self.client_size()
            if size == (width, height):
                return True
            self.x("xdotool", "windowsize", str(self.window), str(width), str(height))
            return "the client area is %dx%d" % size
        wait_for(check, PICTURE_TIMEOUT, "a %dx%d client area" % (width, height))

    def screenshot(self):
        # 8 bits per channel: ImageMagick's default for PPM is its own (16-bit) depth.
        shot = ["import", "-silent", "-window", str(self.window), "-depth", "8", "ppm:-"]
        return Picture(run(shot, env=self.env).stdout)

    def client_size(self):
        geometry = self.x("xwininfo", "-id", str(self.window))
        width = int(re.search(r"Width:\s+(\d+)", geometry).group(1))
        height = int(re.search(r"Height:\s+(\d+)", geometry).group(1))
        return width, height

    def keys(self, *names):
        self.x("xdotool", "windowfocus", "--sync", str(self.window))
        self.x("xdotool", "key", "--delay", "40", *names)

    def tap(self, name, times=1):
        self.keys(*([name] * times))

    def popups(self):
        """The program's other mapped windows of real size: its menus."""
        tree = self.x("xwininfo", "-root", "-children")
        own = "0x%x" % self.window
        return [line for line in tree.splitlines()
                if "rollvex2018.exe" in line and own not in line
                and not re.search(r"\b1x1\+", line)]

    def system_menu(self, choice):
        """Opens the window's system menu with Alt+Space and picks an entry by its letter."""
        self.keys("alt+space")
        wait_for(lambda: bool(self.popups()), PICTURE_TIMEOUT, "the system menu to open")
        self.x("xdotool", "key", choice)
        wait_for(lambda: not self.popups(), PICTURE_TIMEOUT, "the system menu to close")

    def request_close(self):
        """What a window manager's close button does: WM_DELETE_WINDOW to the window."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        dpy = x11.XOpenDisplay(self.display.name.encode())
        if not dpy:
            raise Failure("cannot open display " + self.display.name)
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = self.window
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, self.window, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
        x11.XCloseDisplay(dpy)

    def expect_exit_zero(self, how):
        try:
            code = self.process.wait(timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("still running %d s after %s" % (EXIT_TIMEOUT, how))
        if code != 0:
            raise Failure("exit code %d after %s" % (code, how))
        print("ok: exit code 0 after %s" % how)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


last_picture = None


def wait_for(check, timeout, what):
    """Polls check() until it is true; check may return a text saying what is still wrong."""
    deadline = time.monotonic() + timeout
    result = None
    while True:
        result = check()
        if result is True:
            return
        if time.monotonic() > deadline:
            detail = "" if result in (None, False) else ": " + str(result)
            raise Failure("timed out after %d s waiting for %s%s" % (timeout, what, detail))
        time.sleep(0.2)


def picture_check(program, judge):
    """A check for wait_for that takes a screenshot and judges it."""
    def check():
        global last_picture
        if program.process.poll() is not None:
            raise Failure("the program ended with code %d" % program.process.returncode)
        last_picture = program.screenshot()
        problems = judge(last_picture)
        return True if not problems else "; ".join(problems)
    return check


def missing(picture, expected):
    """The (x, y, colour, what) entries that the picture does not show, as texts."""
    return ["no %s near (%d, %d)" % (what, x, y)
            for x, y, colour, what in expected if not picture.near(x, y, colour)]


def car_at(cx, cy):
    """What the default car at rest, heading north, shows about (cx, cy)."""
    return [
        (cx - HALF_WIDTH, cy, BODY, "body's left side"),
        (cx + HALF_WIDTH, cy, BODY, "body's right side"),
        (cx, cy - HALF_LENGTH, BODY, "body's front"),
        (cx, cy + HALF_LENGTH, BODY, "body's rear"),
        (cx - WHEEL_EDGE, cy - AXLE_OFFSET, WHEEL, "front-left wheel"),
        (cx + WHEEL_EDGE, cy - AXLE_OFFSET, WHEEL, "front-right wheel"),
        (cx + WHEEL_EDGE, cy + AXLE_OFFSET, WHEEL, "rear-right wheel"),
        (cx - WHEEL_EDGE, cy + AXLE_OFFSET, WHEEL, "rear-left wheel"),
    ]


# The panel sits at fixed pixels whatever the size: the two gauges' circles, the five dials'
# arcs (tops, 35 pixels above their centres) with their needles pointing up at rest, and the
# throttle and brake bars' black frame lines.
PANEL = [
    (500, 120, GAUGE, "body-frame gauge circle"),
    (550, 70, GAUGE, "body-frame gauge circle"),
    (600, 260, GAUGE, "world gauge circle"),
    (550, 210, GAUGE, "world gauge circle"),
    (420, 125, BLACK, "steering dial"),
    (420, 145, NEEDLE, "steering dial's needle"),
    (420, 165, BLACK, "sideslip dial"),
    (420, 205, BLACK, "yaw dial"),
    (450, 245, BLACK, "front slip dial"),
    (450, 285, BLACK, "rear slip dial"),
    (400, 70, BLACK, "throttle bar"),
    (440, 70, BLACK, "brake bar"),
]


def text_present(picture):
    """Black text of the nine readouts, centred on x = 210 from y = 20 down."""
    rows = [y for y in range(20, 200) if any(picture.at(x, y) == BLACK for x in range(120, 300))]
    return [] if len(rows) > 60 else ["the readouts' text is missing (%d rows)" % len(rows)]


def start_picture(w, h):
    cx, cy = w // 2, h // 2

    def judge(p):
        if (p.width, p.height) != (w, h):
            return ["screenshot is %dx%d, not %dx%d" % (p.width, p.height, w, h)]
        return missing(p, car_at(cx, cy)) + missing(p, PANEL) + text_present(p)
    return judge


def axle_lines(w, h, shown):
    cx, cy = w // 2, h // 2

    def judge(p):
        blue = len(p.points(AXLE))
        if not shown:
            return [] if blue == 0 else ["%d axle-line pixels after F2" % blue]
        # From the left wheels' centres 100 pixels to the left, the end pixel left out.
        expected = [(cx - HALF_WIDTH - AXLE_LINE // 2, cy - AXLE_OFFSET, AXLE, "front axle line"),
                    (cx - HALF_WIDTH - AXLE_LINE + 1, cy - AXLE_OFFSET, AXLE, "front line end"),
                    (cx - HALF_WIDTH - AXLE_LINE // 2, cy + AXLE_OFFSET, AXLE, "rear axle line"),
                    (cx - HALF_WIDTH - AXLE_LINE + 1, cy + AXLE_OFFSET, AXLE, "rear line end")]
        problems = missing(p, expected)
        if not 2 * (AXLE_LINE - 5) <= blue <= 2 * AXLE_LINE:
            problems.append("%d axle-line pixels, not two lines of %d" % (blue, AXLE_LINE))
        return problems
    return judge


def moved_up(w, h, distance):
    cx, cy = w // 2, h // 2

    def judge(p):
        centre = p.centre_of(BODY)
        if centre is None:
            return ["no body"]
        x, y = centre
        if abs(x - cx) > 2 or y > cy - distance:
            return ["body centred at (%.1f, %.1f)" % (x, y)]
        return []
    return judge


def changing(program, interval):
    """Whether the picture changes within the interval: frames are being drawn."""
    before = program.screenshot().pixels
    time.sleep(interval)
    return program.screenshot().pixels != before


def drive_and_look(program):
    w, h = program.client_size()
    print("client area %dx%d" % (w, h))
    wait_for(picture_check(program, start_picture(w, h)), PICTURE_TIMEOUT,
             "the car at (%d, %d) and the panel" % (w // 2, h // 2))
    print("ok: body, wheels and panel where they belong")

    program.tap("F1")
    wait_for(picture_check(program, axle_lines(w, h, True)), PICTURE_TIMEOUT, "the axle lines")
    program.tap("F2")
    wait_for(picture_check(program, axle_lines(w, h, False)), PICTURE_TIMEOUT,
             "the axle lines to go")
    print("ok: F1 shows the axle lines, F2 hides them")

    program.tap("Up", 3)
    wait_for(picture_check(program, moved_up(w, h, 40)), PICTURE_TIMEOUT,
             "the body to move up the window")
    print("ok: the car drives up the window")
    program.tap("Down", 3)
    program.tap("F12")
    wait_for(picture_check(program, start_picture(w, h)), PICTURE_TIMEOUT,
             "the car back at the centre after F12")

    program.resize(640, 480)
    wait_for(picture_check(program, start_picture(640, 480)), PICTURE_TIMEOUT,
             "the car centred on (320, 240)")
    print("ok: resized to 640x480, the car is centred on (320, 240)")

    # Minimised, no frame is drawn (no back buffer); restored, frames and keys come back.
    program.tap("Up", 2)
    wait_for(lambda: changing(program, 0.5), PICTURE_TIMEOUT, "the car to move")
    program.system_menu("n")
    wait_for(lambda: not changing(program, 1.0), PICTURE_TIMEOUT,
             "the frames to stop while minimised")
    if program.process.poll() is not None:
        raise Failure("the program ended when minimised")
    program.system_menu("r")
    wait_for(lambda: changing(program, 0.5), PICTURE_TIMEOUT, "frames after restoring")
    program.tap("Down", 2)
    program.tap("F12")
    wait_for(picture_check(program, start_picture(640, 480)), PICTURE_TIMEOUT,
             "F12 to answer after restoring")
    print("ok: minimised and restored, it still answers keys")

    program.keys("Escape")
    program.expect_exit_zero("Esc")


def close_request(program):
    w, h = program.client_size()
    wait_for(picture_check(program, start_picture(w, h)), PICTURE_TIMEOUT, "the first frame")
    program.request_close()
    program.expect_exit_zero("the window's close request")


def alt_f4(program):
    w, h = program.client_size()
    wait_for(picture_check(program, start_picture(w, h)), PICTURE_TIMEOUT, "the first frame")
    program.keys("alt+F4")
    program.expect_exit_zero("Alt+F4")


def save_ppm(picture, path):
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (picture.width, picture.height))
        f.write(picture.pixels)


def run_each(scenarios, play, artifacts):
    """Runs each scenario through play(scenario), which starts and closes what it needs; a
    failed one's last screenshot is left in artifacts. Returns the exit status: 0 when every
    scenario passed."""
    global last_picture
    failed = 0
    for scenario in scenarios:
        print("--- %s" % scenario.__name__)
        last_picture = None
        try:
            play(scenario)
        except (Failure, subprocess.SubprocessError, OSError) as e:
            failed += 1
            print("FAIL: %s: %s" % (scenario.__name__, e))
            if last_picture is not None:
                path = os.path.join(artifacts, scenario.__name__ + ".ppm")
                save_ppm(last_picture, path)
                print("last screenshot: " + path)
    print("%d passed, %d failed" % (len(scenarios) - failed, failed))
    return 1 if failed else 0


def run_scenarios(scenarios, usage):
    """Runs each scenario on a fresh start of the program, all on one display, from the command
    line PROGRAM.exe WINEPREFIX; returns the exit status: 0 when every scenario passed."""
    if len(sys.argv) != 3:
        print("usage: %s PROGRAM.exe WINEPREFIX" % usage, file=sys.stderr)
        return 2
    exe, prefix = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    artifacts = os.path.join(os.path.dirname(prefix), "e2e-artifacts")
    os.makedirs(artifacts, exist_ok=True)
    run([PREFIX_INIT, prefix], timeout=600)

    display = Display()

    def play(scenario):
        program = Program(exe, prefix, display,
                          os.path.join(artifacts, scenario.__name__ + ".log"))
        try:
            scenario(program)
        finally:
            program.close()
    try:
        return run_each(scenarios, play, artifacts)
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                       timeout=30, capture_output=True)
        display.close()


def main():
    return run_scenarios((drive_and_look, close_request, alt_f4), "e2e_test.py")


if __name__ == "__main__":
    sys.exit(main())
