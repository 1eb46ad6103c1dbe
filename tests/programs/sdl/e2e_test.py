#!/usr/bin/env python3
"""End-to-end test of the real native rollvex on an Xvfb display of its own.

The checks of the Windows program's test, from screenshots: the car and the panel where they
belong for the client size, the car driving up the window, the axle lines in their colour, the
car centred after a resize to 640x480, no ticks while minimised and keys answered after
restoring, exit code 0 on Esc and on the window's close request. Then what only this program
allows: a session driven by keys and recorded with --record and --csv replays through
rollvex-trace to the identical CSV (ended by Esc, SIGTERM and Ctrl+C's SIGINT), --replay of that
recording reproduces it, and bad input is refused before any window opens.

With --windows EXE, instead: the window at rest equals the real Windows program's picture of
the same state at the same size, under Wine on the same display, pixel for pixel outside the
text rectangles; the differing share inside them is reported. Exit status 77 (skipped) when EXE
is not there.

Usage: e2e_test.py ROLLVEX ROLLVEX_TRACE WORKDIR [--windows EXE WINEPREFIX]. Needs Xvfb,
xdotool, ImageMagick's import and xwininfo (and Wine for --windows). Screenshots of a failed
check are left in WORKDIR."""

import os
import re
import select
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "windows"))
import e2e_test as wine_e2e  # noqa: E402  (the Windows program's checks, shared)
from e2e_test import Failure, wait_for, picture_check  # noqa: E402

# In the sanitizer build: no leak reports of system libraries' memory, and no list of them.
LSAN_OPTIONS = "suppressions=%s:print_suppressions=0" % os.path.join(HERE, "lsan.supp")
SKIPPED = 77

# The native window's client size when --size does not give one.
DEFAULT_SIZE = (800, 600)

# Ticks come every 16 ms; a key typed by xdotool reaches the program within a few of them.
TICK_S = 0.016


class NativeProgram(wine_e2e.Program):
    """rollvex itself: the Windows program's test harness with a native start."""

    def __init__(self, exe, display, log_path, args=(), env=None, stdout=None):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display.name)
        self.env.pop("SDL_VIDEODRIVER", None)
        self.env.pop("SDL_RENDER_DRIVER", None)
        self.env["LSAN_OPTIONS"] = LSAN_OPTIONS
        self.env.update(env or {})
        self.log_path = log_path
        self.log = open(log_path, "w")
        self.process = subprocess.Popen([exe] + list(args), env=self.env,
                                        stdin=subprocess.DEVNULL,
                                        stdout=self.log if stdout is None else stdout,
                                        stderr=self.log if stdout is None else subprocess.PIPE)
        self.window = self.find_window()

    def minimise(self):
        """What a window manager does to iconify: it unmaps the window."""
        self.x("xdotool", "windowunmap", "--sync", str(self.window))

    def restore(self):
        self.x("xdotool", "windowmap", "--sync", str(self.window))

    def expect_exit_zero(self, how):
        super().expect_exit_zero(how)
        self.log.close()
        with open(self.log_path) as f:
            output = f.read()
        if output.strip():
            raise Failure("output after %s: %s" % (how, output.strip()))


def trace_csv(trace, script_path):
    """rollvex-trace's rows for a script file."""
    result = subprocess.run([trace, script_path], capture_output=True, timeout=60)
    if result.returncode != 0:
        raise Failure("rollvex-trace %s: exit %d: %s"
                      % (script_path, result.returncode, result.stderr.decode().strip()))
    return result.stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


def no_staging_files(folder):
    left = [name for name in os.listdir(folder) if ".partial-" in name]
    if left:
        raise Failure("staging files left behind: %s" % ", ".join(left))


def script_events(script_path):
    """The recorded script as a list of ("tick", n) and ("key", name) entries."""
    events = []
    for line in read(script_path).decode().splitlines():
        words = line.split("#")[0].split()
        if not words:
            continue
        if words[0] == "tick":
            events.append(("tick", int(words[1]) if len(words) > 1 else 1))
        elif words[0] == "key":
            events.append(("key", words[1]))
        else:
            raise Failure("unexpected line in the recording: %r" % line)
    return events


# --- the Windows program's checks on the native window ---------------------------------------

def drive_and_look(ctx):
    csv_path = os.path.join(ctx.work, "look.csv")
    script_path = os.path.join(ctx.work, "look.script")
    program = ctx.start(["--record", script_path, "--csv", csv_path])
    w, h = program.client_size()
    if (w, h) != DEFAULT_SIZE:
        raise Failure("client area %dx%d, not the default %dx%d" % (w, h, *DEFAULT_SIZE))
    wait_for(picture_check(program, wine_e2e.start_picture(w, h)), wine_e2e.PICTURE_TIMEOUT,
             "the car at (%d, %d) and the panel" % (w // 2, h // 2))
    print("ok: %dx%d client area; body, wheels and panel where they belong" % (w, h))

    program.tap("F1")
    wait_for(picture_check(program, wine_e2e.axle_lines(w, h, True)), wine_e2e.PICTURE_TIMEOUT,
             "the axle lines (dark blue %s)" % (wine_e2e.AXLE,))
    program.tap("F2")
    wait_for(picture_check(program, wine_e2e.axle_lines(w, h, False)),
             wine_e2e.PICTURE_TIMEOUT, "the axle lines to go")
    print("ok: F1 shows the axle lines in dark blue, F2 hides them")

    program.tap("Up", 3)
    wait_for(picture_check(program, wine_e2e.moved_up(w, h, 40)), wine_e2e.PICTURE_TIMEOUT,
             "the body to move up the window")
    print("ok: Up drives the car up the window")
    program.tap("Down", 3)
    program.tap("F12")
    wait_for(picture_check(program, wine_e2e.start_picture(w, h)), wine_e2e.PICTURE_TIMEOUT,
             "the car back at the centre after F12")

    program.resize(640, 480)
    wait_for(picture_check(program, wine_e2e.start_picture(640, 480)), wine_e2e.PICTURE_TIMEOUT,
             "the car centred on (320, 240)")
    print("ok: resized to 640x480, the car is centred on (320, 240)")

    # Minimised, no tick runs. The letter A (no action of its own) marks the moments just
    # before minimising and just after restoring in the recording.
    program.tap("Up", 2)
    wait_for(lambda: wine_e2e.changing(program, 0.5), wine_e2e.PICTURE_TIMEOUT, "the car to move")
    program.tap("a")
    program.minimise()
    minimised_s = 2.0
    time.sleep(minimised_s)
    if program.process.poll() is not None:
        raise Failure("the program ended when minimised")
    program.restore()
    program.tap("a")
    wait_for(lambda: wine_e2e.changing(program, 0.5), wine_e2e.PICTURE_TIMEOUT,
             "frames after restoring")
    program.tap("Down", 2)
    program.tap("F12")
    wait_for(picture_check(program, wine_e2e.start_picture(640, 480)), wine_e2e.PICTURE_TIMEOUT,
             "F12 to answer after restoring")
    program.keys("Escape")
    program.expect_exit_zero("Esc")

    # Two taps of A: four events; the ticks between the first and the third are those around
    # the minimised time. Awake, 2 s would be 125 ticks.
    events = script_events(script_path)
    marks = [i for i, e in enumerate(events) if e == ("key", "0x41")]
    if len(marks) != 4:
        raise Failure("%d events of A in the recording, not 4" % len(marks))
    around = sum(n for kind, n in events[marks[1]:marks[2]] if kind == "tick")
    awake_limit = int(minimised_s / TICK_S) // 3
    if around > awake_limit:
        raise Failure("%d ticks ran across %.1f s minimised (at most %d for the moments around "
                      "it)" % (around, minimised_s, awake_limit))
    print("ok: minimised for %.1f s, %d ticks ran around it (%d if awake); restored, it "
          "answers keys" % (minimised_s, around, int(minimised_s / TICK_S)))
    if trace_csv(ctx.trace, script_path) != read(csv_path):
        raise Failure("this session's recording does not replay to its CSV")
    print("ok: the whole session (resize and minimise included) replays to its CSV")


def close_request(ctx):
    wine_e2e.close_request(ctx.start())


def texture_path(ctx):
    """The path other systems take (a renderer and a streaming texture instead of the X11
    window's own surface), forced with SDL_RENDER_DRIVER: the same pixels at rest, at two
    sizes, and a resize rebuilds the texture."""
    pictures = {}
    # SDL's software renderer onto the window's own surface (not through OpenGL, whose
    # software driver also leaves the sanitizer build's leak check blocks it cannot name).
    texture_env = {"SDL_RENDER_DRIVER": "software", "SDL_FRAMEBUFFER_ACCELERATION": "0"}
    for name, env in (("surface", {}), ("texture", texture_env)):
        program = ctx.start(["--size", "640x480"], env)
        for size in ((640, 480), (720, 560)):
            if size != (640, 480):
                program.resize(*size)
            wait_for(picture_check(program, wine_e2e.start_picture(*size)),
                     wine_e2e.PICTURE_TIMEOUT, "the %s path's picture at %dx%d" % (name, *size))
            pictures[name, size] = settled(program)
        program.keys("Escape")
        program.expect_exit_zero("Esc on the %s path" % name)
    for size in ((640, 480), (720, 560)):
        if pictures["surface", size].pixels != pictures["texture", size].pixels:
            raise Failure("the texture path's picture at %dx%d differs from the surface path's"
                          % size)
    print("ok: the texture path shows the same pixels as the window surface, after a resize too")


# --- recording, CSV and replay ---------------------------------------------------------------

def drive_session(program):
    """Keys of every kind of action, a held key with the system's repeat, and ticks between."""
    program.tap("Up", 4)
    time.sleep(0.5)
    program.tap("Left", 2)
    program.keys("space", "Insert", "Delete")
    time.sleep(0.3)
    program.x("xdotool", "keydown", "Right")
    time.sleep(0.8)  # past the server's repeat delay: a few repeated presses
    program.x("xdotool", "keyup", "Right")
    program.keys("Next", "Next", "F1", "shift", "Up", "Prior", "b", "F12", "Up", "Up")
    time.sleep(0.5)


def recorded_session(ctx, name, end):
    script_path = os.path.join(ctx.work, name + ".script")
    csv_path = os.path.join(ctx.work, name + ".csv")
    for path in (script_path, csv_path):
        if os.path.exists(path):
            os.remove(path)
    program = ctx.start(["--record", script_path, "--csv", csv_path])
    wait_for(picture_check(program, wine_e2e.start_picture(*DEFAULT_SIZE)),
             wine_e2e.PICTURE_TIMEOUT, "the first frame")
    drive_session(program)
    end(program)
    no_staging_files(ctx.work)
    events = script_events(script_path)
    repeats = sum(1 for e in events if e == ("key", "right"))
    if repeats < 3:
        raise Failure("the held Right key gave %d events, not its press, repeats and release"
                      % repeats)
    rows = read(csv_path)
    traced = trace_csv(ctx.trace, script_path)
    if traced != rows:
        a, b = traced.splitlines(), rows.splitlines()
        first = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
        raise Failure("rollvex-trace gives %d lines, the program wrote %d; first difference at "
                      "line %d" % (len(a), len(b), first + 1))
    ticks = sum(n for kind, n in events if kind == "tick")
    keys = sum(1 for kind, _ in events if kind == "key")
    print("ok: %s: %d ticks and %d key events (%d of the held Right) replay through "
          "rollvex-trace to the identical %d-row CSV" % (name, ticks, keys, repeats,
                                                          len(rows.splitlines()) - 1))
    return script_path, csv_path


def record_until_esc(ctx):
    def end(program):
        program.keys("Escape")
        program.expect_exit_zero("Esc")
    script_path, csv_path = recorded_session(ctx, "esc", end)

    # The recording played back, Esc included, goes through the same states tick by tick.
    replay_csv = os.path.join(ctx.work, "replayed.csv")
    program = ctx.start(["--replay", script_path, "--csv", replay_csv])
    try:
        code = program.process.wait(timeout=120)
    except subprocess.TimeoutExpired:
        raise Failure("the replay did not end at its recorded Esc")
    if code != 0:
        raise Failure("exit code %d after the replay's Esc" % code)
    if read(replay_csv) != read(csv_path):
        raise Failure("--replay of the recording gave other rows than the recorded session")
    print("ok: --replay of the recording ends at its Esc with the identical CSV")


def record_until_signal(signal_number, name):
    def scenario(ctx):
        def end(program):
            program.process.send_signal(signal_number)
            program.expect_exit_zero(name)
        recorded_session(ctx, name, end)
    scenario.__name__ = "record_until_" + name
    return scenario


def expect_display_lost(program, how, what=re.escape("the X connection was lost")):
    """The program ends with exit status 1 and its one-line message once its display is gone;
    `what` is a pattern for the cause the message names."""
    try:
        code = program.process.wait(timeout=wine_e2e.EXIT_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("still running %d s after %s" % (wine_e2e.EXIT_TIMEOUT, how))
    program.log.close()
    with open(program.log_path) as f:
        output = f.read()
    expected = (r"rollvex: the display went away \(%s\); the session's files are complete\n"
                % what)
    if code != 1 or not re.fullmatch(expected, output):
        raise Failure("after %s: exit code %d, output %r" % (how, code, output))
    print("ok: exit code 1 and one line after %s" % how)


def display_killed(ctx):
    """The X server ends mid-session: the files are complete up to the last tick."""
    own = wine_e2e.Display()
    shared, ctx.display = ctx.display, own
    try:
        def end(program):
            own.close()
            expect_display_lost(program, "the X server ended")
        recorded_session(ctx, "display_killed", end)
    finally:
        ctx.display = shared
        own.close()


def client_killed(ctx):
    """The connection closed by the server, as xkill does."""
    def end(program):
        program.x("xkill", "-id", str(program.window))
        expect_display_lost(program, "xkill")
    recorded_session(ctx, "client_killed", end)


def window_destroyed(ctx):
    """Another client destroys the window: the requests on it are refused."""
    def end(program):
        program.x("xdotool", "windowclose", str(program.window))
        # Whichever request reaches the server first is refused: one on the window
        # (BadWindow) or one drawing into it (BadDrawable).
        expect_display_lost(program, "the window was destroyed",
                            r"the X server refused a request: Bad(Window|Drawable) \(invalid "
                            r"[A-Za-z ]+ parameter\)")
    recorded_session(ctx, "window_destroyed", end)


def csv_streamed(ctx):
    """--csv - writes the rows to standard output as the ticks happen, for a live plot."""
    record_path = os.path.join(ctx.work, "streamed.script")
    program = NativeProgram(ctx.rollvex, ctx.display, os.path.join(ctx.work, "streamed.log"),
                            ["--csv", "-", "--record", record_path], stdout=subprocess.PIPE)
    ctx.programs.append(program)
    wait_for(picture_check(program, wine_e2e.start_picture(*DEFAULT_SIZE)),
             wine_e2e.PICTURE_TIMEOUT, "the first frame")
    # The header and rows arrive while the program runs, each row a whole line.
    lines = []
    deadline = time.monotonic() + wine_e2e.PICTURE_TIMEOUT
    while len(lines) < 20:
        if time.monotonic() > deadline:
            raise Failure("only %d lines of the CSV arrived while the program ran" % len(lines))
        ready, _, _ = select.select([program.process.stdout], [], [], 1.0)
        if ready:
            lines.append(program.process.stdout.readline())
    if program.process.poll() is not None:
        raise Failure("the program ended before the rows were read")
    program.tap("Up", 2)
    program.keys("Escape")
    rest, errors = program.process.communicate(timeout=wine_e2e.EXIT_TIMEOUT)
    if program.process.returncode != 0 or errors:
        raise Failure("exit code %d after Esc, %r" % (program.process.returncode, errors))
    streamed = b"".join(lines) + rest
    if streamed != trace_csv(ctx.trace, record_path):
        raise Failure("the streamed rows are not the recording's (%d bytes)" % len(streamed))
    print("ok: --csv - streamed %d rows while the program ran, the recording's rows"
          % (len(streamed.splitlines()) - 1))


def replay_then_keyboard(ctx):
    script_path = os.path.join(ctx.work, "short.script")
    with open(script_path, "w") as f:
        f.write("tap f1\ntick 60\ntap up 3\ntick 30\n")
    record_path = os.path.join(ctx.work, "short-replayed.script")
    program = ctx.start(["--replay", script_path, "--record", record_path])
    w, h = program.client_size()
    wait_for(picture_check(program, wine_e2e.moved_up(w, h, 3)), wine_e2e.PICTURE_TIMEOUT,
             "the script to drive the car")
    time.sleep(1.0)  # past the script's 90 ticks
    program.tap("F2")
    wait_for(picture_check(program, wine_e2e.axle_lines(w, h, False)), wine_e2e.PICTURE_TIMEOUT,
             "the keyboard's F2 after the script")
    program.keys("Escape")
    program.expect_exit_zero("Esc")
    events = script_events(record_path)
    expected = [("key", "f1"), ("key", "f1"), ("tick", 60)] + [("key", "up")] * 6
    if events[:9] != expected or events[9][0] != "tick" or events[9][1] < 30:
        raise Failure("the replayed session begins %s" % events[:10])
    if ("key", "f2") not in events[10:] or events[-1] != ("key", "esc"):
        raise Failure("the keyboard's F2 and Esc are not recorded after the script: %s"
                      % events[9:])
    print("ok: --replay plays the script at its ticks, then the keyboard drives")


def replay_controls(ctx):
    """A script that sets the controls directly (as a Python drive writes them) replays in the
    window to the trace tool's rows, and its recording holds the same settings."""
    script_path = os.path.join(ctx.work, "controls.script")
    with open(script_path, "w") as f:
        f.write("set steer 0.0700000003\nset throttle 35\ntick 40\nset brake 50.5\n"
                "set rear_slip 1\nset front_slip 1\ntick 20\nkey up\nset steer -0.883572876\n"
                "tick 30\nkey esc\n")
    csv_path = os.path.join(ctx.work, "controls.csv")
    record_path = os.path.join(ctx.work, "controls-replayed.script")
    program = ctx.start(["--replay", script_path, "--csv", csv_path, "--record", record_path])
    try:
        code = program.process.wait(timeout=120)
    except subprocess.TimeoutExpired:
        raise Failure("the replay of set commands did not end at its Esc")
    if code != 0:
        raise Failure("exit code %d after the replay's Esc" % code)
    expected = trace_csv(ctx.trace, script_path)
    if read(csv_path) != expected:
        raise Failure("--replay of set commands gave other rows than rollvex-trace")
    if trace_csv(ctx.trace, record_path) != expected:
        raise Failure("the recording of a replay with set commands replays to other rows")
    print("ok: --replay of set commands gives rollvex-trace's rows, and records them")


# --- bad input, no display -------------------------------------------------------------------

def refused(ctx):
    missing_folder = os.path.join(ctx.work, "no-such-folder", "out")
    bad_script = os.path.join(ctx.work, "bad.script")
    with open(bad_script, "w") as f:
        f.write("tick 3\nkey up\nsteer left\n")
    cases = [
        (["--speed", "3"], "--speed"),
        (["--size", "0x600"], "0x600"),
        (["--size", "800"], "800"),
        (["--size", "800x600x2"], "800x600x2"),
        (["--size", "16385x600"], "16385x600"),
        (["--size", "80\n0x600"], "'80\\x0a0x600'"),  # one line, the newline escaped
        (["--replay", os.path.join(ctx.work, "absent.script")], "absent.script"),
        (["--replay", ctx.work], ctx.work),
        (["--replay", bad_script], "bad.script:3"),
        (["--record", missing_folder], missing_folder),
        (["--csv", missing_folder], missing_folder),
        (["--record", ctx.work], "is a folder"),
        (["--record", "same.out", "--csv", "same.out"], "same.out"),
        # One file named two ways, through a link, or the script played back as an output.
        (["--record", "same.out", "--csv", "./same.out"], "name the same file"),
        (["--record", "link.out", "--csv", "same.out"], "name the same file"),
        (["--replay", "good.script", "--record", "../%s/good.script" % os.path.basename(ctx.work)],
         "name the same file"),
        (["--replay", "good.script", "--csv", "link.script"], "name the same file"),
        (["surplus"], "surplus"),
    ]
    good_script = os.path.join(ctx.work, "good.script")
    with open(good_script, "w") as f:
        f.write("tick 3\n")
    for link, target in (("link.out", "same.out"), ("link.script", "good.script")):
        if not os.path.lexists(os.path.join(ctx.work, link)):
            os.symlink(target, os.path.join(ctx.work, link))
    env = dict(os.environ, DISPLAY=ctx.display.name,
               LSAN_OPTIONS=LSAN_OPTIONS)
    for args, named in cases:
        result = subprocess.run([ctx.rollvex] + args, env=env, capture_output=True, timeout=20,
                                cwd=ctx.work)
        message = result.stderr.decode()
        if result.returncode != 2 or named not in message:
            raise Failure("%s: exit %d, message %r (expected 2 and one naming %s)"
                          % (" ".join(args), result.returncode, message, named))
    if os.path.exists(os.path.join(ctx.work, "same.out")) or read(good_script) != b"tick 3\n":
        raise Failure("a refused run left an output file or changed the script")
    windows = subprocess.run(["xdotool", "search", "--name", "^%s$" % wine_e2e.TITLE], env=env,
                             capture_output=True, timeout=20).stdout.split()
    if windows:
        raise Failure("a refused run left a window")
    print("ok: %d kinds of bad input: a message naming it, exit status 2, no window"
          % len(cases))

    for display in ("", ":%d" % (int(ctx.display.name[1:]) + 500)):
        env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=ctx.work,
                   WAYLAND_DISPLAY="absent-wayland",
                   LSAN_OPTIONS=LSAN_OPTIONS)
        env.pop("SDL_VIDEODRIVER", None)
        record = os.path.join(ctx.work, "nodisplay.script")
        result = subprocess.run([ctx.rollvex, "--record", record], env=env, capture_output=True,
                                timeout=20)
        message = result.stderr.decode()
        if result.returncode != 1 or "DISPLAY" not in message:
            raise Failure("DISPLAY=%r: exit %d, message %r (expected 1 naming DISPLAY)"
                          % (display, result.returncode, message))
        if os.path.exists(record):
            raise Failure("a run without a display left its recording")
    no_staging_files(ctx.work)
    print("ok: without a display: a message naming DISPLAY, exit status 1")

    for args in (["--help"], ["--version"]):
        result = subprocess.run([ctx.rollvex] + args, capture_output=True, timeout=20)
        if result.returncode != 0 or not result.stdout:
            raise Failure("%s: exit %d" % (args[0], result.returncode))
        # A text that cannot be written is a failure, as for the trace tool.
        with open("/dev/full", "w") as full:
            result = subprocess.run([ctx.rollvex] + args, stdout=full, stderr=subprocess.PIPE,
                                    timeout=20)
        if result.returncode != 1 or b"cannot write" not in result.stderr:
            raise Failure("%s >/dev/full: exit %d, %r" % (args[0], result.returncode,
                                                          result.stderr))
    print("ok: --help and --version, and exit status 1 when they cannot be written")


# --- the picture against the Windows program -------------------------------------------------

def text_rectangles(trace, keys_script, width, height):
    """The frame's text rectangles, corners in order, from rollvex-trace's listing."""
    result = subprocess.run([trace, "--frame", "%dx%d" % (width, height)],
                            input=keys_script.encode(), capture_output=True, timeout=60)
    if result.returncode != 0:
        raise Failure("rollvex-trace --frame: %s" % result.stderr.decode().strip())
    rects = []
    for line in result.stdout.decode().splitlines():
        m = re.match(r"text (-?\d+) (-?\d+) (-?\d+) (-?\d+) ", line)
        if m:
            l, t, r, b = (int(v) for v in m.groups())
            rects.append((min(l, r), min(t, b), max(l, r), max(t, b)))
    if not rects:
        raise Failure("the frame has no text")
    return rects


def settled(program):
    """A screenshot once two taken 0.3 s apart agree: the picture at rest."""
    result = {}

    def check():
        first = program.screenshot()
        time.sleep(0.3)
        second = program.screenshot()
        result["picture"] = second
        return first.pixels == second.pixels or "still changing"
    wait_for(check, wine_e2e.PICTURE_TIMEOUT, "the picture to settle")
    return result["picture"]


def compare(native, windows, rects):
    """Differing pixels outside and inside the text rectangles, and the inside's area."""
    w, h = native.width, native.height
    inside = bytearray(w * h)
    for l, t, r, b in rects:
        for y in range(max(t, 0), min(b, h)):
            inside[y * w + max(l, 0):y * w + min(r, w)] = b"\x01" * (min(r, w) - max(l, 0))
    outside_diff, inside_diff, first = 0, 0, []
    a, b = native.pixels, windows.pixels
    for i in range(w * h):
        if a[3 * i:3 * i + 3] != b[3 * i:3 * i + 3]:
            if inside[i]:
                inside_diff += 1
            else:
                outside_diff += 1
                if len(first) < 5:
                    first.append((i % w, i // w, tuple(a[3 * i:3 * i + 3]),
                                  tuple(b[3 * i:3 * i + 3])))
    return outside_diff, inside_diff, sum(inside), first


# Still states (a steered car at rest jitters, so none is steered): at rest as started; with
# the axle lines, zoomed in a step and both axles slipping (crosses on all wheels); zoomed out
# through zero to -2 pixels per metre (the picture turned by half a turn) with the front axle
# slipping. Each xdotool key is a tap: a press and a release.
STATES = [
    ("at start", [], "tick\n"),
    ("axle lines, zoomed in, slipping", ["F1", "Next", "space"],
     "tap f1\ntap pgdn\ntap space\ntick\n"),
    ("zoomed out to -2, front slipping", ["F1"] + ["Prior"] * 11 + ["Insert"],
     "tap f1\ntap pgup 11\ntap insert\ntick\n"),
]
SIZES = [(800, 600), (640, 480)]


def matches_windows(ctx, exe, prefix):
    failures = []
    for w, h in SIZES:
        for name, keys, script in STATES:
            rects = text_rectangles(ctx.trace, script, w, h)
            pictures = {}
            for kind in ("windows", "native"):
                log = os.path.join(ctx.work, "compare-%s-%dx%d.log" % (kind, w, h))
                if kind == "windows":
                    program = wine_e2e.Program(exe, prefix, ctx.display, log)
                    program.resize(w, h)
                else:
                    program = NativeProgram(ctx.rollvex, ctx.display, log,
                                            ["--size", "%dx%d" % (w, h)])
                try:
                    wait_for(picture_check(program, wine_e2e.start_picture(w, h)),
                             wine_e2e.PICTURE_TIMEOUT, "the first frame")
                    if keys:
                        program.keys(*keys)
                    pictures[kind] = settled(program)
                    program.keys("Escape")
                    program.expect_exit_zero("Esc")
                finally:
                    program.close()
            outside, inside, area, first = compare(pictures["native"], pictures["windows"],
                                                   rects)
            label = "%s at %dx%d" % (name, w, h)
            print("%s: %d pixels differ outside the %d text rectangles; inside them %d of %d "
                  "(%.3f%%)" % (label, outside, len(rects), inside, area,
                                100.0 * inside / max(area, 1)))
            if outside:
                tag = "%dx%d-%s" % (w, h, name.split()[0])
                for kind in ("native", "windows"):
                    wine_e2e.save_ppm(pictures[kind],
                                      os.path.join(ctx.work, "%s-%s.ppm" % (kind, tag)))
                failures.append("%s: %d pixels differ outside the text, first (x, y, native, "
                                "windows): %s" % (label, outside, first))
    if failures:
        raise Failure("; ".join(failures))
    print("ok: the native picture equals the Windows program's outside the text rectangles")


# --- running -------------------------------------------------------------------------------

class Context:
    def __init__(self, rollvex, trace, work, display):
        self.rollvex, self.trace, self.work, self.display = rollvex, trace, work, display
        self.programs = []
        self.scenario = ""

    def start(self, args=(), env=None):
        log = os.path.join(self.work, "%s-%d.log" % (self.scenario, len(self.programs)))
        program = NativeProgram(self.rollvex, self.display, log, args, env)
        self.programs.append(program)
        return program

    def close_all(self):
        for program in self.programs:
            program.close()
        self.programs = []


def run(scenarios, ctx):
    def play(scenario):
        ctx.scenario = scenario.__name__
        try:
            scenario(ctx)
        finally:
            ctx.close_all()
    return wine_e2e.run_each(scenarios, play, ctx.work)


def main():
    args = sys.argv[1:]
    if len(args) not in (3, 6) or (len(args) == 6 and args[3] != "--windows"):
        print("usage: e2e_test.py ROLLVEX ROLLVEX_TRACE WORKDIR [--windows EXE WINEPREFIX]",
              file=sys.stderr)
        return 2
    rollvex, trace, work = (os.path.abspath(a) for a in args[:3])
    os.makedirs(work, exist_ok=True)
    windows = None
    if len(args) == 6:
        exe, prefix = os.path.abspath(args[4]), os.path.abspath(args[5])
        if not os.path.isfile(exe):
            print("skipped: no Windows program at %s (configure with -DROLLVEX_WINDOWS_EXE="
                  "<path of rollvex2018.exe>)" % exe)
            return SKIPPED
        subprocess.run([wine_e2e.PREFIX_INIT, prefix], timeout=600, check=True)
        windows = (exe, prefix)

    display = wine_e2e.Display()
    ctx = Context(rollvex, trace, work, display)
    try:
        if windows:
            def picture_matches_windows(c):
                matches_windows(c, *windows)
            return run([picture_matches_windows], ctx)
        return run([drive_and_look, close_request, texture_path, record_until_esc,
                    record_until_signal(signal.SIGTERM, "SIGTERM"),
                    record_until_signal(signal.SIGINT, "SIGINT"), display_killed,
                    client_killed, window_destroyed, csv_streamed,
                    replay_then_keyboard, replay_controls, refused], ctx)
    finally:
        if windows:
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=windows[1]),
                           timeout=30, capture_output=True)
        display.close()


if __name__ == "__main__":
    sys.exit(main())
