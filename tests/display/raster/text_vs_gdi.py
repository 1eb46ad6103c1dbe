#!/usr/bin/env python3
"""The rasterizer's text against GDI's: the nine readouts of several real frames and a table of
edge texts and rectangles are drawn by DrawTextA under Wine (rollvex_text_capture, this build)
and by the rasterizer (rollvex_text_compare, the native build), which counts the differing
pixels.

Usage: text_vs_gdi.py NATIVE_BUILD_DIR CAPTURE_EXE WINE_RUN WORK_DIR MAX_SHARE
NATIVE_BUILD_DIR empty: the test is skipped (exit status 77) with a message saying how to run
it. Exit status 0 when the share of differing pixels inside the rectangles is at most MAX_SHARE
and none differs outside them.
"""
import os
import random
import re
import shutil
import subprocess
import sys

SKIP = 77
INT_MIN = -(2**31)
INT_MAX = 2**31 - 1

# Drives whose final frames give the readouts: rest (negative zeros), a fast drift with a
# slipping axle (long negative values), zoomed in and out past zero (the scale line), a
# steering burst at top speed.
FRAME_SCRIPTS = [
    "tick 1\n",
    "key up 30\ntick 3000\nkey left 12\ntick 400\nkey insert\ntick 100\n",
    "tap pgdn 60\ntick 2\n",
    "tap pgup 200\ntick 2\n",
    "key up 200\ntick 60000\nkey right 40\ntick 3\n",
    "key up 10\ntick 700\nkey right 6\ntick 250\nkey delete\ntick 40\n",
]
FRAME_SIZES = [(800, 600), (420, 300)]

TEXT_LINE = re.compile(r'^text (-?\d+) (-?\d+) (-?\d+) (-?\d+) "(.*)"$')


def unescape(quoted):
    """The trace tool's quoting: printable ASCII as is, every other byte as \\xHH."""
    return re.sub(rb"\\x([0-9a-f]{2})", lambda m: bytes([int(m.group(1), 16)]),
                  quoted.encode("latin-1"))


def frame_readouts(trace, script, width, height):
    out = subprocess.run([trace, "--frame", f"{width}x{height}"], input=script.encode(),
                         capture_output=True, timeout=120, check=True).stdout.decode("latin-1")
    ops = []
    for line in out.splitlines():
        m = TEXT_LINE.match(line)
        if m:
            ops.append(tuple(int(m.group(i)) for i in range(1, 5)) + (unescape(m.group(5)),))
    if len(ops) != 9:
        raise SystemExit(f"expected nine readouts from {script!r}, got {len(ops)}")
    return ops


def edge_cases():
    """(width, height, background, left, top, right, bottom, bytes): the table of edges."""
    readout = b"f.lat front    -0.00 N"
    all_bytes = bytes(b for b in range(1, 256))
    cases = []
    # Centring: odd and even spare widths, a centre left of the store, swapped corners.
    for rect in [(10, 20, 410, 210), (10, 20, 411, 210), (11, 20, 410, 210), (0, 0, 1, 40),
                 (-500, 0, 100, 40), (-501, 3, 100, 40), (410, 20, 10, 210), (10, 210, 410, 20),
                 (410, 210, 10, 20), (150, 10, 151, 11), (150, 10, 150, 60), (10, 30, 410, 30)]:
        for bg in (0, 1):
            cases.append((420, 120, bg) + rect + (readout,))
    # Heights that cut the line and that allow a second and third line.
    for h in (1, 5, 12, 13, 14, 15, 16, 17, 31, 32, 33, 48, 49):
        cases.append((300, 80, 1, 5, 10, 290, 10 + h, b"Ag\njy\r\nWq"))
    # Line ends.
    for text in [b"a\nb", b"a\r\nb", b"a\n\rb", b"a\r\rb", b"a\n\nb", b"\nabc", b"abc\n", b"\n",
                 b"\r\n\r\n", b"\r", b"x\r\n\n\ry", b"\n\n\n\nlast"]:
        cases.append((200, 120, 1, 0, 0, 200, 120, text))
    # Prefix characters; underlines at, on and beyond the rectangle's bottom edge.
    for text in [b"&File", b"a&&b", b"&", b"x&", b"&&", b"&\n&a", b"a&b&c", b"\x1eab", b"\x1fab",
                 b"a\x1f", b"&\x1fq", b"&&&x", b"&\r\nz", b"W&W&W", b"a&b&\nc", b"&a&\r\n&b&\n",
                 b"\x1fqr&a&\nz", b"&&a&\n", b"M" * 1030 + b"&x", b"M" * 1020 + b"&a&b&c&d&e"]:
        cases.append((200, 60, 1, 10, 10, 190, 50, text))
    for bottom in (22, 23, 24, 25, 26):
        cases.append((200, 60, 1, 10, 10, 190, bottom, b"under&line"))
    cases.append((200, 60, 1, 190, 10, 10, 25, b"under&line"))
    cases.append((200, 60, 1, 60, 10, 70, 50, b"&W"))
    # Tabs, every byte value, long lines (beyond the rectangle, the store and 1024 characters).
    cases.append((300, 40, 1, 5, 5, 290, 35, b"tab\there\t\tend"))
    for start in range(0, len(all_bytes), 40):
        cases.append((420, 40, 1, 0, 0, 420, 40, all_bytes[start:start + 40]))
    cases.append((420, 40, 0, 10, 0, 410, 40, b"9" * 79))
    cases.append((420, 40, 1, 10, 0, 410, 40, b"long value " * 30))
    cases.append((420, 40, 1, 10, 0, 410, 40, b"M" * 1100))
    cases.append((420, 40, 1, 10, 0, 410, 40, b""))
    # Stores from one pixel up, rectangles partly and far outside, int extremes.
    for w, h in [(1, 1), (2, 3), (17, 9)]:
        cases.append((w, h, 1, 0, 0, w, h, b"Wj"))
        cases.append((w, h, 1, -20, -5, 40, 20, b"Wj"))
    for rect in [(-100, -5, 300, 30), (300, 580, 900, 700), (100000, 100000, 100400, 100100),
                 (-100000, -100000, -99600, -99900), (INT_MIN, INT_MIN, INT_MAX, INT_MAX),
                 (INT_MAX, INT_MAX, INT_MIN, INT_MIN), (INT_MIN, 0, INT_MAX, 50),
                 (INT_MAX - 10, 0, INT_MAX, 50), (0, INT_MAX - 5, 400, INT_MAX),
                 (INT_MIN, 0, INT_MIN + 400, 50), (0, INT_MIN, 400, INT_MIN + 40),
                 (INT_MAX - 400, 0, INT_MAX, 40), (-40, INT_MAX - 20, 400, INT_MIN + 20),
                 (0, 0, INT_MAX, INT_MAX), (INT_MIN, INT_MIN, 400, 40)]:
        cases.append((800, 600, 1) + rect + (b"edge\n&lines\nthree",))
    cases.append((3840, 2160, 0, 3700, 2140, 3900, 2200, b"4K corner\nsecond"))
    cases.append((1920, 1080, 0, 10, 20, 410, 210, b"scale 20.0 pixels/m <PGUP,PGDN>"))
    return cases


def random_cases(count, seed):
    """Seeded random texts (any byte but zero, line ends and prefixes often) and rectangles."""
    rng = random.Random(seed)
    alphabet = list(range(1, 256)) + [10, 13, 38, 32] * 8 + list(b"0123456789.-") * 4
    cases = []
    for _ in range(count):
        w, h = rng.choice([(64, 48), (200, 80), (420, 120)])
        text = bytes(rng.choice(alphabet) for _ in range(rng.randint(0, 60)))
        xs = [rng.randint(-60, w + 60) for _ in range(2)]
        ys = [rng.randint(-30, h + 30) for _ in range(2)]
        cases.append((w, h, rng.randint(0, 1), xs[0], ys[0], xs[1], ys[1], text))
    return cases


def font_face(facts_path):
    with open(facts_path) as f:
        for line in f:
            if line.startswith("face "):
                return line[5:].strip()
    return "no face"


def machine_sans_faces():
    """The families fontconfig offers the machine's other programs that Wine would prefer."""
    try:
        listing = subprocess.run(["fc-list", ":", "family"], capture_output=True, timeout=60,
                                 text=True).stdout
    except OSError:
        return set()
    wanted = ("Arial", "Liberation Sans", "Bitstream Vera Sans", "DejaVu Sans")
    return {name for line in listing.splitlines() for name in line.split(",")
            if name in wanted}


def case_line(c):
    return " ".join(str(v) for v in c[:7]) + " " + (c[7].hex() if c[7] else "-")


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    native, capture, wine_run, work, max_share = sys.argv[1:]
    if not native:
        print("skipped: configure this build with -DROLLVEX_NATIVE_BUILD_DIR=<native build "
              "folder> (built first) to compare the rasterizer's text with GDI's")
        return SKIP
    trace = os.path.join(native, "programs", "trace", "rollvex-trace")
    compare = os.path.join(native, "tests", "display", "raster", "rollvex_text_compare")
    for tool in (trace, compare):
        if not os.access(tool, os.X_OK):
            print(f"missing {tool}: build the native tree at {native} first", file=sys.stderr)
            return 1

    cases = []
    for width, height in FRAME_SIZES:
        for script in FRAME_SCRIPTS:
            for op in frame_readouts(trace, script, width, height):
                cases.append((width, height, 0) + op)
    cases += edge_cases() + random_cases(1000, 20181)

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    case_file = os.path.join(work, "cases.txt")
    with open(case_file, "w") as f:
        f.write("".join(case_line(c) + "\n" for c in cases))
    captures = os.path.join(work, "captures")
    os.makedirs(captures)
    subprocess.run(["timeout", "600", wine_run, capture, case_file, captures], check=True)
    # The prefix must draw with DejaVu Sans Bold whatever else the machine has: Wine would take
    # Liberation Sans (fonts-liberation) or Arial over it if it saw them.
    face = font_face(os.path.join(captures, "font.txt"))
    others = machine_sans_faces() - {"DejaVu Sans"}
    print(f"GDI's default font: {face}; other sans faces on this machine: "
          f"{', '.join(sorted(others)) or 'none'}")
    if face != "DejaVu Sans Bold":
        print(f"GDI drew the default font with {face}, not DejaVu Sans Bold: the Wine prefix "
              "sees fonts other than cmake/wine-fonts.conf's (made before it? remove it)",
              file=sys.stderr)
        return 1
    result = subprocess.run([compare, case_file, captures, max_share, "--show", "20"],
                            timeout=600)
    if result.returncode == 0:
        shutil.rmtree(captures, ignore_errors=True)  # hundreds of megabytes of raw pixels
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
