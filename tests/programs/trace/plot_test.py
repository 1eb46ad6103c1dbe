#!/usr/bin/python3
# Tests of scripts/plot: the figure's artists hold the trace's own numbers (read back from the
# lines and scatters and compared with the CSV's columns), each format writes a valid file, and
# bad input or output ends with a message and exit status 2 and leaves no file behind.
#
# Usage: plot_test.py ROLLVEX_TRACE (the native trace tool, which writes the drive's CSV).
import csv
import importlib.util
import io
import math
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from importlib.machinery import SourceFileLoader

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
PLOT = os.path.join(ROOT, "scripts", "plot")
DRIFT = os.path.join(ROOT, "examples", "drift.txt")
TRACE_TOOL = None  # set from the command line
STEP = 0.01  # s per tick

def load_script(name, path):
    """The script as a module (it has no .py name to import it by)."""
    loader = SourceFileLoader(name, path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(name, loader))
    loader.exec_module(module)
    return module


plot = load_script("plot", PLOT)


def drift_csv():
    """The CSV of the drift drive in examples/, written by the trace tool."""
    done = subprocess.run([TRACE_TOOL, DRIFT], capture_output=True, check=True, timeout=60)
    return done.stdout.decode("ascii")


def columns(text):
    """The CSV's columns as lists of floats, read without the script's reader."""
    rows = list(csv.reader(io.StringIO(text)))
    header = rows[0]
    return {name: [float(row[i]) for row in rows[1:]] for i, name in enumerate(header)}


def without_column(text, name):
    rows = list(csv.reader(io.StringIO(text)))
    i = rows[0].index(name)
    return "".join(",".join(r[:i] + r[i + 1:]) + "\n" for r in rows)


def artists_by_label(fig):
    """Every labelled line and scatter of the figure, by label."""
    found = {}
    for ax in fig.axes:
        for artist in list(ax.lines) + list(ax.collections):
            label = artist.get_label()
            if not label.startswith("_"):
                assert label not in found, f"two series labelled {label}"
                found[label] = (ax, artist)
    return found


class FigureData(unittest.TestCase):
    """What is drawn is the CSV's data: positions, speeds, angles and forces, row for row."""

    @classmethod
    def setUpClass(cls):
        cls.text = drift_csv()
        cls.col = columns(cls.text)

    def figure(self, text):
        trace = plot.read_trace(io.StringIO(text), "drive.csv")
        return artists_by_label(plot.build_figure(trace))

    def test_the_drive_exercises_every_series(self):
        # The figure is only a check of the data if the drive reaches the clamp, the rear's
        # half grip and both signs of slip.
        c = self.col
        self.assertIn(1.0, c["rear_slip"])
        self.assertIn(0.0, c["rear_slip"])
        peak = max(abs(f) for f in c["lateral_rear"])
        self.assertGreater(sum(1 for f in c["lateral_rear"] if abs(f) == peak), 10)
        self.assertLess(min(c["slip_rear"]), -0.5)
        self.assertGreater(max(c["slip_front"]), 0.2)

    def test_path_is_x_and_y_coloured_by_speed_at_equal_scales(self):
        ax, path = self.figure(self.text)["path"]
        c = self.col
        np.testing.assert_array_equal(path.get_offsets(), np.column_stack([c["x"], c["y"]]))
        speed = [math.hypot(vx, vy) for vx, vy in zip(c["vx"], c["vy"])]
        np.testing.assert_allclose(path.get_array(), speed, rtol=1e-15, atol=0)
        self.assertEqual(1.0, ax.get_aspect())

    def test_speeds_and_angles_against_time(self):
        drawn = self.figure(self.text)
        c = self.col
        end = c["time"]
        start = [t - STEP for t in end]  # the step's start, where its model quantities belong
        speed = [math.hypot(vx, vy) for vx, vy in zip(c["vx"], c["vy"])]
        cases = [
            ("speed", end, speed),
            ("forward speed", start, c["forward_speed"]),
            ("slip front", start, [math.degrees(a) for a in c["slip_front"]]),
            ("slip rear", start, [math.degrees(a) for a in c["slip_rear"]]),
            ("sideslip", start, [math.degrees(a) for a in c["sideslip"]]),
            ("yaw rate", end, [math.degrees(r) for r in c["angular_velocity"]]),
            ("steer angle", start, [math.degrees(a) for a in c["steer_angle"]]),
        ]
        for label, xs, ys in cases:
            with self.subTest(series=label):
                _, line = drawn[label]
                np.testing.assert_allclose(line.get_xdata(), xs, rtol=1e-15, atol=1e-15)
                np.testing.assert_allclose(line.get_ydata(), ys, rtol=1e-15, atol=0)

    def test_lateral_acceleration_is_the_sideways_change_of_velocity(self):
        # Row by row: the velocity's change over the step (from rest before the first row),
        # into the body's right axis at the heading the step started from.
        _, line = self.figure(self.text)["lateral acceleration"]
        c = self.col
        want, vx, vy, heading, time = [], 0.0, 0.0, 0.0, 0.0
        for i in range(len(c["tick"])):
            dt = c["time"][i] - time
            ax, ay = (c["vx"][i] - vx) / dt, (c["vy"][i] - vy) / dt
            want.append((ax * math.cos(heading) - ay * math.sin(heading)) / 9.8)
            vx, vy, heading, time = c["vx"][i], c["vy"][i], c["heading"][i], c["time"][i]
        np.testing.assert_allclose(line.get_xdata(), [t - STEP for t in c["time"]], atol=1e-15)
        np.testing.assert_allclose(line.get_ydata(), want, rtol=1e-9, atol=1e-9)
        # In the turn right the car is pushed right, up to the clamp of both axles (2 g).
        self.assertGreater(max(want), 1.8)
        self.assertLess(max(want), 2.05)

    def test_key_events_are_marked_where_the_controls_changed(self):
        drawn = self.figure(self.text)
        c = self.col
        keys = ("throttle", "brake", "steer_angle", "front_slip", "rear_slip", "scale")
        want = [c["time"][i] - STEP for i in range(len(c["tick"]))
                if any(c[k][i] != (c[k][i - 1] if i else (20.0 if k == "scale" else 0.0))
                       for k in keys)]
        # The drift's taps: throttle 60 at the start, the steering at 3 s, the rear slip at
        # 4 s and the steering back (which also clears the slip) at 4.2 s.
        np.testing.assert_allclose(want, [0.0, 3.0, 4.0, 4.2], atol=1e-9)
        ax, lines = drawn["key events"]
        got = sorted({round(seg[0][0], 9) for seg in lines.get_segments()})
        np.testing.assert_allclose(got, want, atol=1e-9)
        self.assertEqual("speed |(vx, vy)| and forward speed", ax.get_title())

    def test_a_spike_does_not_flatten_the_rest_and_is_marked(self):
        # Steered from rest: the slip angles and the yaw rate jump about while the car creeps
        # off, then settle to a few degrees on a circle.
        script = b"key right 1\nkey up 3\ntick 1500\n"
        text = subprocess.run([TRACE_TOOL], input=script, capture_output=True, check=True,
                              timeout=60).stdout.decode("ascii")
        c = columns(text)
        slips = [math.degrees(a) for k in ("slip_front", "slip_rear", "sideslip")
                 for a in c[k]]
        drawn = self.figure(text)
        ax, clipped = drawn["clipped (slip angles and sideslip)"]
        low, high = ax.get_ylim()
        self.assertGreater(max(abs(a) for a in slips), 90)  # the spike
        settled = [math.degrees(c["slip_rear"][i]) for i in range(500, 1500)]
        self.assertLess(high - low, 30)  # not flattened under the spike
        self.assertTrue(all(low < a < high for a in settled))
        beyond = sum(1 for a in slips if not low <= a <= high)
        self.assertEqual(beyond, len(clipped.get_offsets()))
        self.assertTrue(all(y in (low, high) for _, y in clipped.get_offsets()))
        texts = [t.get_text() for t in ax.texts]
        self.assertEqual([f"full extent {min(slips):.4g} to {max(slips):.4g} deg"], texts)
        # A drive without spikes keeps its full extent and has no marks.
        drift = self.figure(self.text)
        ax, _ = drift["slip front"]
        self.assertNotIn("clipped (slip angles and sideslip)", drift)
        self.assertLess(ax.get_ylim()[0], min(math.degrees(a) for a in self.col["slip_rear"]))

    def test_lateral_force_against_slip_angle_split_by_the_slip_switch(self):
        drawn = self.figure(self.text)
        c = self.col
        for axle in ("front", "rear"):
            with self.subTest(axle=axle):
                rows = list(zip(c[f"slip_{axle}"], c[f"lateral_{axle}"], c[f"{axle}_slip"]))
                full = [(math.degrees(a), f) for a, f, s in rows if s == 0]
                half = [(math.degrees(a), f) for a, f, s in rows if s != 0]
                np.testing.assert_allclose(drawn[axle][1].get_offsets(), full, rtol=1e-15)
                if half:
                    np.testing.assert_allclose(
                        drawn[f"{axle} at half grip"][1].get_offsets(), half, rtol=1e-15)
                else:
                    self.assertNotIn(f"{axle} at half grip", drawn)

    def test_a_trace_without_time_is_drawn_at_tick_times(self):
        drawn = self.figure(without_column(self.text, "time"))
        ticks = self.col["tick"]
        np.testing.assert_allclose(drawn["speed"][1].get_xdata(), [t * STEP for t in ticks],
                                   rtol=1e-15)
        np.testing.assert_allclose(drawn["sideslip"][1].get_xdata(),
                                   [t * STEP - STEP for t in ticks], rtol=1e-15, atol=1e-15)


def run_plot(args, stdin=b""):
    # The script itself, by its shebang: the system interpreter with Debian's packages.
    return subprocess.run([PLOT] + args, input=stdin, capture_output=True, timeout=120)


class Files(unittest.TestCase):
    """The command line: each format, standard input, and the faults."""

    @classmethod
    def setUpClass(cls):
        cls.text = drift_csv()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.csv = self.path("drive.csv")
        with open(self.csv, "w") as out:
            out.write(self.text)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def plot_ok(self, args, stdin=b""):
        done = run_plot(args, stdin)
        self.assertEqual(0, done.returncode, done.stderr.decode())
        self.assertEqual(b"", done.stdout)
        self.assertEqual(b"", done.stderr)

    def test_each_format_writes_a_valid_file(self):
        png, svg, pdf = self.path("f.png"), self.path("f.SVG"), self.path("f.pdf")
        for name in (png, svg, pdf):
            self.plot_ok([self.csv, "-o", name])
        with open(png, "rb") as f:
            data = f.read()
        self.assertEqual(b"\x89PNG\r\n\x1a\n", data[:8])
        self.assertEqual(b"IHDR", data[12:16])
        self.assertEqual((1200, 1300), (int.from_bytes(data[16:20], "big"),
                                       int.from_bytes(data[20:24], "big")))
        root = ElementTree.parse(svg).getroot()
        self.assertEqual("{http://www.w3.org/2000/svg}svg", root.tag)
        with open(pdf, "rb") as f:
            data = f.read()
        self.assertEqual(b"%PDF-", data[:5])
        self.assertEqual(b"%%EOF", data.rstrip()[-5:])
        umask = os.umask(0)
        os.umask(umask)
        self.assertEqual(0o666 & ~umask, os.stat(png).st_mode & 0o777, "not a plain file's mode")
        self.assertEqual(sorted(["drive.csv", "f.SVG", "f.pdf", "f.png"]),
                         sorted(os.listdir(self.folder.name)), "a staged file was left")

    def test_standard_input_draws_the_same_figure(self):
        from_file, from_stdin = self.path("file.png"), self.path("stdin.png")
        self.plot_ok([self.csv, "-o", from_file])
        self.plot_ok(["-", "-o", from_stdin], stdin=self.text.encode())
        from matplotlib import image
        first, second = image.imread(from_file), image.imread(from_stdin)
        self.assertEqual((1300, 1200, 4), first.shape)
        # The title names the source; below it the pictures are the same pixel for pixel.
        title_rows = 30
        self.assertFalse(np.array_equal(first[:title_rows], second[:title_rows]))
        np.testing.assert_array_equal(first[title_rows:], second[title_rows:])

    def test_faults_give_a_message_and_status_2_and_write_nothing(self):
        header, first_row = self.text.splitlines()[:2]
        good_rows = "\n".join(self.text.splitlines()[:4]) + "\n"
        fields = first_row.split(",")
        not_a_number = header + "\n" + ",".join(fields[:3] + ["north"] + fields[4:]) + "\n"
        os.mkdir(self.path("a_folder.png"))
        cases = [
            # (what, input text or None for the drive, arguments after the input, message)
            ("empty file", "", [], "empty file, not a trace CSV"),
            ("header only", header + "\n", [], "no rows after the header"),
            ("not a CSV", b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", [], "not a trace CSV (not text)"),
            ("other CSV", "a,b\n1,2\n", [], "not a trace CSV (its header has no tick column)"),
            ("missing columns", without_column(without_column(good_rows, "slip_rear"), "x"), [],
             "missing columns: x, slip_rear"),
            ("not a number", not_a_number, [], "in.csv:2: y: not a number: 'north'"),
            ("short row", good_rows + "1,2\n", [], "in.csv:5: 2 fields, the header has"),
            ("unknown extension", None, ["-o", self.path("out.jpg")],
             "unknown figure format '.jpg' (expected .png, .svg, .pdf)"),
            ("no extension", None, ["-o", self.path("out")], "unknown figure format"),
            ("output folder missing", None, ["-o", self.path("no/out.png")],
             "cannot write " + self.path("no/out.png") + ": No such file or directory"),
            ("output is a folder", None, ["-o", self.path("a_folder.png")], "cannot write"),
            ("no such input", None, [], "cannot read " + self.path("absent.csv")),
        ]
        for what, text, extra, message in cases:
            with self.subTest(what):
                source = self.csv
                if text is not None:
                    source = self.path("in.csv")
                    with open(source, "wb") as out:
                        out.write(text if isinstance(text, bytes) else text.encode())
                if what == "no such input":
                    source = self.path("absent.csv")
                before = sorted(os.listdir(self.folder.name))
                args = extra or ["-o", self.path("out.png")]
                done = run_plot([source] + args)
                self.assertEqual(2, done.returncode, done.stderr.decode())
                self.assertEqual(b"", done.stdout)
                self.assertIn(message, done.stderr.decode())
                self.assertTrue(done.stderr.decode().startswith("plot: "))
                self.assertEqual(before, sorted(os.listdir(self.folder.name)))
                self.assertEqual([], os.listdir(self.path("a_folder.png")))

    def test_a_failed_plot_leaves_an_existing_figure_as_it_was(self):
        figure = self.path("kept.png")
        with open(figure, "wb") as out:
            out.write(b"old figure")
        bad = self.path("bad.csv")
        with open(bad, "w") as out:
            out.write("tick,time\n1,0.01\n")
        self.assertEqual(2, run_plot([bad, "-o", figure]).returncode)
        with open(figure, "rb") as f:
            self.assertEqual(b"old figure", f.read())

    def test_a_byte_order_mark_and_crlf_line_ends_are_read(self):
        # As a spreadsheet saves a CSV.
        with_mark = self.path("saved.csv")
        with open(with_mark, "wb") as out:
            out.write(b"\xef\xbb\xbf" + self.text.replace("\n", "\r\n").encode())
        self.plot_ok([with_mark, "-o", self.path("saved.png")])

    def test_an_interpreter_without_the_libraries_is_told_what_to_install(self):
        # -S leaves out the site packages, where Debian's matplotlib and numpy live: as another
        # python3 first on the PATH would be, when the script is run as "python3 scripts/plot".
        out = self.path("never.png")
        done = subprocess.run(["/usr/bin/python3", "-S", PLOT, self.csv, "-o", out],
                              capture_output=True, timeout=60)
        self.assertEqual(1, done.returncode, done.stderr.decode())
        self.assertIn("plot: matplotlib and numpy missing: install Debian's python3-matplotlib",
                      done.stderr.decode())
        self.assertFalse(os.path.exists(out))

    def test_nothing_to_do_is_a_usage_fault(self):
        done = run_plot([self.csv])
        self.assertEqual(2, done.returncode)
        self.assertIn("give -o FIGURE, --show or both", done.stderr.decode())


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: plot_test.py ROLLVEX_TRACE")
    TRACE_TOOL = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:])
