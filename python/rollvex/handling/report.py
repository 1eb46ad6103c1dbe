"""The handling report of one or more cars: every manoeuvre run, its figures drawn over the
theory's, and a table of the characteristics, as an HTML page (figures inline as SVG, the numbers
in a JSON block that --check reads back) or a PDF.

The same cars give the same bytes on every machine: the model's numbers are, and the figures
carry no date, no random ids (a fixed SVG hash salt) and a font that comes with matplotlib's
Debian package.
"""

import html
import io
import json
import math
import os
import tomllib
from dataclasses import dataclass, fields

import numpy as np

from . import circle_ramp, lane_change
from . import manoeuvres as m
from . import theory

STEADY_SPEEDS = tuple(range(2, 41, 2))  # m/s, constant steer pi/32
STEP_SPEEDS = (8.0, 15.0)  # m/s
FREQUENCY_SPEED = 10.0  # m/s
HALF_PERIODS = (200, 100, 50, 25, 13, 8, 5)  # ticks: 0.25 Hz to 10 Hz
RAMP_RADIUS = 40.0  # m, the constant-radius circle with the speed raised slowly
LANE_LOW, LANE_HIGH, LANE_RESOLUTION = 5.0, 30.0, 0.25  # m/s, the lane change's speed grid
FORMAT_VERSION = 1


class ReportError(Exception):
    """A car file that cannot be read, an unknown output format, a report that cannot be read."""


def load_car(path, driver):
    """The car of a car file: checked by the trace tool's own reader (whose message names the
    file, line and key), then read for the keys the dynamics use."""
    driver.check_car_file(path)
    with open(path, "rb") as f:
        keys = tomllib.load(f)
    return theory.Car.from_keys(keys)


def load_body(path):
    """(body_length, body_width) in m of a car file (checked by load_car), the built-in car's
    where it has none: the outline that must stay between the cones."""
    with open(path, "rb") as f:
        keys = tomllib.load(f)
    return (float(keys.get("body_length", lane_change.BODY_LENGTH)),
            float(keys.get("body_width", lane_change.BODY_WIDTH)))


@dataclass
class CarReport:
    name: str
    car: theory.Car
    steady: list
    steps: list
    frequency: list
    critical: float  # m/s simulated, None when the car holds straight to 60 m/s
    lane: lane_change.LaneChangeResult = None  # None when the compiled module is not there
    body: tuple = (lane_change.BODY_LENGTH, lane_change.BODY_WIDTH)  # m, length and width
    lane_problem: str = None
    table: list = None  # the characteristics' rows, filled by run_car
    ramp: circle_ramp.CircleRamp = None  # None when the compiled module is not there
    ramp_problem: str = None


def run_ramps(cars):
    """The constant-radius circles with the speed raised, of every car at once on one Batch:
    (the CircleRamp or None, why not) for each."""
    try:
        return [(r, r.problem) for r in circle_ramp.ramps(cars, RAMP_RADIUS)]
    except ImportError as e:  # the ramp steps the compiled module's Batch
        return [(None, f"not driven: {e}")] * len(cars)


def run_car(name, car, driver, body=None, ramp=None):
    """The report of one car; `ramp` its (CircleRamp, problem) when run_ramps ran it already."""
    steady = m.steady_state(car, STEADY_SPEEDS, driver=driver)
    steps = m.step_steer(car, STEP_SPEEDS, driver=driver)
    frequency = m.frequency_response(car, FREQUENCY_SPEED, HALF_PERIODS, driver=driver)
    critical = None
    if theory.critical_speed(car, 60.0) is not None:
        critical = m.simulated_critical_speed(car, 2.0, 60.0, driver=driver)
    body = tuple(body or (lane_change.BODY_LENGTH, lane_change.BODY_WIDTH))
    lane, lane_problem = None, None
    try:
        lane = lane_change.highest_speed(car, LANE_LOW, LANE_HIGH, LANE_RESOLUTION,
                                         body_length=body[0], body_width=body[1])
        lane_problem = lane.problem
    except ImportError as e:  # the lane change steps the compiled module's Batch
        lane_problem = f"not driven: {e}"
    result = CarReport(name, car, steady, steps, frequency, critical, lane, body, lane_problem)
    result.ramp, result.ramp_problem = ramp or run_ramps([car])[0]
    result.table = characteristics(result)
    return result


def run_cars(cars, driver):
    """[(name, car, body), ...] -> their reports, the ramps of all the cars driven together."""
    ramps = run_ramps([car for _, car, _ in cars])
    return [run_car(name, car, driver, body, ramp)
            for (name, car, body), ramp in zip(cars, ramps)]


def _number(x):
    """A float for JSON: None for nan, the shortest text that reads back otherwise."""
    if x is None or (isinstance(x, float) and not math.isfinite(x)):
        return None
    return float(x)


def _peak(c):
    """The peak time where there is a peak: an overshoot of at least 0.5%."""
    return c.peak_time if c is not None and c.overshoot >= 0.005 else None


def characteristics(report):
    """The table's rows for one car: (label, unit, simulated, theory)."""
    car = report.car
    rows = []
    try:
        sim_us = theory.deg_per_g(m.understeer_from_points(car, report.steady))
        lin = m.linear_points(car, report.steady)
        theory_us = theory.deg_per_g(m.understeer_from_points(car, m.theory_points(car, lin)))
    except m.ManoeuvreError:
        sim_us = theory_us = None
    rows.append(("understeer gradient (linear range)", "deg/g", sim_us, theory_us))
    good = [p for p in report.steady if p.problem is None]
    limit = max((p.lateral_acceleration for p in good), default=None)
    rows.append(("highest steady lateral acceleration reached", "g",
                 None if limit is None else limit / theory.GRAVITY, None))
    ramp_us = ramp_theory = None
    if report.ramp is not None and report.ramp_problem is None:
        try:
            ramp_us = theory.deg_per_g(m.understeer_from_points(car, report.ramp.points))
            lin = m.linear_points(car, report.ramp.points)
            ramp_theory = theory.deg_per_g(m.understeer_from_points(car,
                                                                    m.theory_points(car, lin)))
        except m.ManoeuvreError:
            pass
    circle = f"constant radius {RAMP_RADIUS:g} m, speed raised"
    rows.append((circle + ": understeer gradient (linear range)", "deg/g", ramp_us,
                 ramp_theory))
    rows.append((circle + ": limit lateral acceleration", "g",
                 report.ramp and report.ramp.limit and report.ramp.limit / theory.GRAVITY,
                 None))
    rows.append(("double lane change: highest entry speed that passes", "m/s",
                 report.lane and report.lane.speed, None))
    rows.append(("characteristic speed", "m/s", None, theory.characteristic_speed(car)))
    rows.append(("critical speed", "m/s", report.critical, theory.critical_speed(car)))
    for step in report.steps:
        label = f"step steer at {step.speed:.1f} m/s"
        c = step.characteristics
        rows.append((label + ": speed at the end", "m/s", float(step.speeds[-1]), None))
        want = None
        if c is not None:
            # The theory at the speeds the car really had: the turn slows it down.
            yaw = theory.step_response_at_speeds(car, step.times, step.speeds, m.STEER_STEP,
                                                 substeps=2)
            steady = float(yaw[-50:].mean())
            want = theory.StepCharacteristics(steady / m.STEER_STEP,
                                              *theory.step_times(step.times, yaw, steady))
        held = theory.theory_step(car, step.speed, m.STEER_STEP)
        rows.append((label + ": yaw-rate gain", "1/s", c and c.gain, want and want.gain))
        rows.append((label + ": yaw-rate gain at a constant speed", "1/s", None, held.gain))
        rows.append((label + ": time to 90%", "s", c and c.response_time,
                     want and want.response_time))
        rows.append((label + ": peak time", "s", _peak(c), _peak(want)))
        rows.append((label + ": overshoot", "%", c and 100 * c.overshoot,
                     want and 100 * want.overshoot))
    return rows


def problems(report):
    out = []
    for p in report.steady:
        if p.problem:
            out.append(f"steady state at {p.speed if math.isfinite(p.speed) else 'the rig'}: "
                       + p.problem)
    for s in report.steps:
        if s.problem:
            out.append(f"step steer at {s.speed:.1f} m/s: {s.problem}")
    for f in report.frequency:
        if f.problem:
            out.append(f"weave at {f.frequency:.2f} Hz: {f.problem}")
    if report.ramp_problem:
        out.append(f"constant radius, speed raised: {report.ramp_problem}")
    if report.lane_problem:
        out.append(f"double lane change: {report.lane_problem}")
    elif report.lane is not None and report.lane.failed is not None:
        out.append(f"double lane change at {report.lane.failed.speed:g} m/s: "
                   + report.lane.failed.problem)
    return out


def numbers(reports):
    """Everything the report states, as plain JSON data."""
    out = {"format": FORMAT_VERSION, "cars": []}
    for r in reports:
        out["cars"].append({
            "name": r.name,
            "car": {f.name: getattr(r.car, f.name) for f in fields(r.car)},
            "body": list(r.body),
            "characteristics": [[label, unit, _number(s), _number(t)]
                                for label, unit, s, t in r.table],
            "steady": [[_number(p.speed), _number(p.lateral_acceleration), _number(p.yaw_rate),
                        _number(p.sideslip), p.problem] for p in r.steady],
            "frequency": [[p.frequency, _number(p.gain), _number(p.phase), p.problem]
                          for p in r.frequency],
            "ramp": [[_number(p.speed), _number(p.lateral_acceleration), _number(p.yaw_rate),
                      _number(p.sideslip), _number(p.steer_angle)]
                     for p in (r.ramp.points if r.ramp else [])],
            "ramp_end": r.ramp and r.ramp.end,
            "problems": problems(r),
        })
    return out


# --- Figures -------------------------------------------------------------------------------------


def _pyplot():
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    matplotlib.rcParams.update({
        "svg.hashsalt": "rollvex-handling",
        "font.family": "DejaVu Sans",
        "figure.dpi": 100,
        "axes.grid": True,
        "grid.alpha": 0.3,
    })
    return plt


COLOURS = ("tab:blue", "tab:red", "tab:green", "tab:purple", "tab:orange", "tab:brown")


def _finish(out, title, fig, legend_axes):
    if legend_axes.get_legend_handles_labels()[0]:  # none where nothing was driven
        legend_axes.legend(fontsize=8)
    fig.tight_layout()
    out.append((title, fig))


def figures(reports):
    """[(title, figure)] for the cars together: simulated as markers, theory as lines."""
    plt = _pyplot()
    out = []

    fig, (ax1, ax2) = plt.subplots(1, 2, figsize=(10, 4))
    for i, r in enumerate(reports):
        c = COLOURS[i % len(COLOURS)]
        good = [p for p in r.steady if p.problem is None]
        ay = np.array([p.lateral_acceleration for p in good]) / theory.GRAVITY
        ax1.plot(ay, [math.degrees(p.steer_angle - r.car.wheelbase * p.yaw_rate / p.speed)
                      for p in good], "o", color=c, label=r.name)
        ax2.plot(ay, [math.degrees(p.sideslip) for p in good], "o", color=c, label=r.name)
        t = m.theory_points(r.car, good)
        tay = np.array([p.lateral_acceleration for p in t]) / theory.GRAVITY
        ax1.plot(tay, [math.degrees(p.steer_angle - r.car.wheelbase * p.yaw_rate / p.speed)
                       for p in t], "-", color=c)
        ax2.plot(tay, [math.degrees(p.sideslip) for p in t], "-", color=c)
    ax1.set(xlabel="lateral acceleration (g)", ylabel="steer beyond L/R (deg)",
            title="Steady state, constant steer pi/32")
    ax2.set(xlabel="lateral acceleration (g)", ylabel="sideslip (deg)", title="Sideslip")
    _finish(out, "Steady-state circles", fig, ax1)

    fig, (ax1, ax2) = plt.subplots(1, 2, figsize=(10, 4))
    for i, r in enumerate(reports):
        if r.ramp is None or not r.ramp.points:
            continue
        c = COLOURS[i % len(COLOURS)]
        points = r.ramp.points
        ay = np.array([p.lateral_acceleration for p in points]) / theory.GRAVITY
        label = f"{r.name}: {r.ramp.end}"
        ax1.plot(ay, [math.degrees(p.steer_angle) for p in points], ".", color=c,
                 markersize=3, label=label)
        ax2.plot(ay, [math.degrees(p.sideslip) for p in points], ".", color=c, markersize=3)
        # The theory's steady turn on the circle at each speed: r = V / R, delta = r / (r/delta).
        speeds = np.array([p.speed for p in points])
        gains = np.array([theory.steady_gains(r.car, u) for u in speeds])
        delta = speeds / RAMP_RADIUS / gains[:, 0]
        ax1.plot(speeds**2 / RAMP_RADIUS / theory.GRAVITY, np.degrees(delta), "-", color=c)
        ax2.plot(speeds**2 / RAMP_RADIUS / theory.GRAVITY, np.degrees(gains[:, 1] * delta), "-",
                 color=c)
    ax1.set(xlabel="lateral acceleration (g)", ylabel="steer angle (deg)",
            title=f"Constant radius {RAMP_RADIUS:g} m, speed raised slowly")
    ax2.set(xlabel="lateral acceleration (g)", ylabel="sideslip (deg)", title="Sideslip")
    _finish(out, "Constant radius, speed raised", fig, ax1)

    fig, ax = plt.subplots(figsize=(6, 4))
    speeds = np.linspace(1.0, 40.0, 157)
    for i, r in enumerate(reports):
        c = COLOURS[i % len(COLOURS)]
        good = [p for p in r.steady if p.problem is None]
        ax.plot([p.speed for p in good], [p.yaw_rate / p.steer_angle for p in good], "o",
                color=c, label=r.name)
        gains = [theory.steady_gains(r.car, u)[0] for u in speeds]
        gains = [g if abs(g) < 100 else math.nan for g in gains]
        ax.plot(speeds, gains, "-", color=c)
    ax.set(xlabel="speed (m/s)", ylabel="yaw-rate gain r/delta (1/s)",
           title="Yaw-rate gain against speed", ylim=(0, 30))
    _finish(out, "Yaw-rate gain", fig, ax)

    fig, axes = plt.subplots(1, len(STEP_SPEEDS), figsize=(10, 4), squeeze=False)
    for j, ax in enumerate(axes[0]):
        for i, r in enumerate(reports):
            c = COLOURS[i % len(COLOURS)]
            s = r.steps[j]
            ax.plot(s.times, s.yaw_rate, ".", color=c, markersize=3, alpha=0.3, label=r.name)
            if s.problem is None:
                ax.plot(s.times, theory.step_response_at_speeds(r.car, s.times, s.speeds,
                                                                m.STEER_STEP, substeps=2),
                        "-", color="black", linewidth=0.8, zorder=3)
        ax.set(xlabel="time after the step (s)", ylabel="yaw rate (rad/s)",
               title=f"Step steer pi/32 from {STEP_SPEEDS[j]:g} m/s")
    axes[0][0].legend(fontsize=8)
    fig.tight_layout()
    out.append(("Step steer", fig))

    fig, (ax1, ax2) = plt.subplots(2, 1, figsize=(6, 6), sharex=True)
    freqs = np.logspace(-1, 1.1, 80)
    for i, r in enumerate(reports):
        c = COLOURS[i % len(COLOURS)]
        good = [p for p in r.frequency if p.problem is None]
        ax1.plot([p.frequency for p in good], [p.gain for p in good], "o", color=c,
                 label=r.name)
        ax2.plot([p.frequency for p in good], [p.phase for p in good], "o", color=c)
        speed = np.mean([p.speed for p in good]) if good else FREQUENCY_SPEED
        gain, phase = theory.frequency_response(r.car, speed, freqs)
        ax1.plot(freqs, gain, "-", color=c)
        ax2.plot(freqs, phase, "-", color=c)
    ax1.set(xscale="log", ylabel="yaw-rate gain (1/s)",
            title=f"Frequency response at {FREQUENCY_SPEED:g} m/s")
    ax2.set(xscale="log", xlabel="steering frequency (Hz)", ylabel="phase (deg)")
    _finish(out, "Frequency response", fig, ax1)

    fig, ax = plt.subplots(figsize=(10, 3.5))
    for i, r in enumerate(reports):
        if r.lane is None:
            continue
        lanes = r.lane.best.lanes
        c = COLOURS[i % len(COLOURS)]
        for lane in lanes:  # the cones, about 5 m apart along each lane's two lines
            cones = np.linspace(lane.start, lane.end, int(round((lane.end - lane.start) / 5)) + 1)
            for e in (lane.right, lane.left):
                ax.plot(cones, np.full_like(cones, e), "^-", color=c, markersize=4,
                        linewidth=0.5, alpha=0.6)
        ax.plot(r.lane.best.s, r.lane.best.e, "-", color=c,
                label=f"{r.name}: {r.lane.best.speed:g} m/s"
                + ("" if r.lane.best.passed else " (failed)"))
    ax.set(xlabel="along the course (m)", ylabel="to the left (m)",
           title="Double lane change at the highest entry speed that passes", xlim=(-5, 115))
    _finish(out, "Double lane change", fig, ax)
    return out


# --- Output --------------------------------------------------------------------------------------


def _text(x, unit):
    if x is None:
        return "-"
    return f"{x:.3g}" if unit != "%" else f"{x:.2f}"


def _table_rows(reports):
    header = ["", "unit"]
    for r in reports:
        header += [r.name + " (sim)", r.name + " (theory)"]
    rows = []
    per_car = [r.table for r in reports]
    for k, (label, unit, _, _) in enumerate(per_car[0]):
        row = [label, unit]
        for rows_of_car in per_car:
            if k < len(rows_of_car):
                _, _, s, t = rows_of_car[k]
                row += [_text(s, unit), _text(t, unit)]
        rows.append(row)
    return header, rows


def write_html(reports, path):
    plt = _pyplot()
    header, rows = _table_rows(reports)
    parts = ["<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">",
             "<title>Handling report</title>",
             "<style>body{font-family:sans-serif;max-width:1100px;margin:auto}"
             "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:2px 6px;"
             "text-align:right}td:first-child{text-align:left}</style></head><body>",
             "<h1>Handling report</h1>",
             "<p>Markers and sim: the model, driven by key scripts and closed-loop drivers "
             "on the continuous controls. Lines and theory: its "
             "linear theory; for the step steer at the speeds the car really had, as the turn "
             "slows it down. A dash: not defined (no peak, no critical speed) or not "
             "measured.</p><table><tr>"]
    parts += [f"<th>{html.escape(h)}</th>" for h in header]
    parts.append("</tr>")
    for row in rows:
        parts.append("<tr>" + "".join(f"<td>{html.escape(c)}</td>" for c in row) + "</tr>")
    parts.append("</table>")
    for r in reports:
        for p in problems(r):
            parts.append(f"<p>{html.escape(r.name)}: {html.escape(p)}</p>")
    for title, fig in figures(reports):
        buffer = io.StringIO()
        fig.savefig(buffer, format="svg", metadata={"Date": None})
        plt.close(fig)
        svg = buffer.getvalue()
        svg = svg[svg.index("<svg"):]
        parts.append(f"<h2>{html.escape(title)}</h2>\n{svg}")
    data = json.dumps(numbers(reports), indent=1, sort_keys=True)
    parts.append('<script type="application/json" id="rollvex-handling-numbers">\n'
                 + data.replace("</", "<\\/") + "\n</script>\n</body></html>\n")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(parts))


def write_pdf(reports, path):
    plt = _pyplot()
    from matplotlib.backends.backend_pdf import PdfPages

    header, rows = _table_rows(reports)
    with PdfPages(path, metadata={"CreationDate": None, "ModDate": None}) as pdf:
        fig, ax = plt.subplots(figsize=(11, 0.3 * len(rows) + 1.5))
        ax.axis("off")
        table = ax.table(cellText=rows, colLabels=header, loc="center")
        table.auto_set_font_size(False)
        table.set_fontsize(7)
        ax.set_title("Handling report")
        pdf.savefig(fig)
        plt.close(fig)
        for _, fig in figures(reports):
            pdf.savefig(fig)
            plt.close(fig)


# The names of figures(), in order.
FIGURE_FILES = ("steady", "circle-ramp", "gain", "step", "frequency", "lane-change")


def write_figures(reports, folder):
    """Each figure as FOLDER/handling-NAME.png; the paths written."""
    plt = _pyplot()
    written = []
    for name, (_, fig) in zip(FIGURE_FILES, figures(reports)):
        path = os.path.join(folder, f"handling-{name}.png")
        fig.savefig(path, dpi=72, metadata={"Software": None})
        plt.close(fig)
        written.append(path)
    return written


def read_numbers(path):
    """The numbers block of an HTML report."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise ReportError(f"cannot read {path}: {e.strerror}") from None
    except UnicodeDecodeError:
        raise ReportError(f"{path} is not a handling report (not UTF-8 text)") from None
    return numbers_from_text(text, path)


def numbers_from_text(text, path):
    """The numbers block of an HTML report's text; `path` names it in messages."""
    start = text.find('<script type="application/json" id="rollvex-handling-numbers">')
    end = text.find("</script>", start)
    if start < 0 or end < 0:
        raise ReportError(f"{path} is not a handling report (no numbers block)")
    try:
        data = json.loads(text[text.index(">", start) + 1:end].replace("<\\/", "</"))
    except json.JSONDecodeError as e:
        raise ReportError(f"{path}: its numbers block is not JSON: {e}") from None
    except RecursionError:
        raise ReportError(f"{path}: its numbers block nests too deeply") from None
    check_numbers(data, path)
    return data


def _finite(v):
    """A number of JSON's that is a finite double."""
    if isinstance(v, bool) or not isinstance(v, (int, float)):
        return False
    try:
        return math.isfinite(float(v))
    except OverflowError:
        return False


def check_numbers(data, path):
    """Refuses a numbers block of another shape than numbers() writes: its cars are run again."""
    known = {f.name for f in fields(theory.Car)}

    def fault(what):
        raise ReportError(f"{path}: its numbers block {what}")

    if not isinstance(data, dict) or data.get("format") != FORMAT_VERSION:
        fault(f"is not of format {FORMAT_VERSION}")
    cars = data.get("cars")
    if not isinstance(cars, list) or not cars:
        fault("has no cars")
    for car in cars:
        if not isinstance(car, dict) or not isinstance(car.get("name"), str):
            fault("has a car without a name")
        keys = car.get("car")
        if not isinstance(keys, dict) or set(keys) != known or not all(
                _finite(v) for v in keys.values()):
            fault(f"has no complete car for {car['name']!r}")
        body = car.get("body", [lane_change.BODY_LENGTH, lane_change.BODY_WIDTH])
        if not isinstance(body, list) or len(body) != 2 or not all(
                _finite(v) and 0 < v <= 20 for v in body):
            fault(f"has no body length and width for {car['name']!r}")


# The columns of the numbers block's tables, to name a changed value.
COLUMNS = {
    "characteristics": ("", "unit", "simulated", "theory"),
    "steady": ("speed", "lateral acceleration", "yaw rate", "sideslip", "problem"),
    "frequency": ("frequency", "gain", "phase", "problem"),
    "ramp": ("speed", "lateral acceleration", "yaw rate", "sideslip", "steer angle"),
}


def compare(stored, fresh):
    """The differences between two numbers blocks, one line each; empty when they agree."""
    names_a = [c.get("name") for c in stored.get("cars", [])]
    names_b = [c["name"] for c in fresh["cars"]]
    if names_a != names_b:
        return [f"the cars differ: stored {names_a}, now {names_b}"]
    lines = []
    for a, b in zip(stored["cars"], fresh["cars"]):
        name = a["name"]
        for key in sorted(set(a) | set(b)):
            x, y = a.get(key), b.get(key)
            if x == y:
                continue
            columns = COLUMNS.get(key)
            if columns is not None and isinstance(x, list) and key == "characteristics":
                # Matched by label: a report of an older version lacks the newer rows.
                labels = [row[0] for row in y]
                stored_rows = {row[0]: row for row in x if isinstance(row, list) and row
                               and isinstance(row[0], str)}
                for label in stored_rows:
                    if label not in labels:
                        lines.append(f"{name}: {label}: no longer reported")
                pairs = []
                for row in y:
                    if row[0] in stored_rows:
                        pairs.append((row[0], stored_rows[row[0]], row))
                    else:
                        lines.append(f"{name}: {row[0]}: not stored, now {row[2:]!r}")
            elif columns is None or not isinstance(x, list) or len(x) != len(y):
                if isinstance(y, list) and len(y) > 3:  # a table: its size, not every row
                    count = f"{len(x)} rows" if isinstance(x, list) else "not stored"
                    lines.append(f"{name}: {key}: {count}, now {len(y)} rows")
                else:
                    lines.append(f"{name}: {key}: {x!r} -> {y!r}")
                continue
            else:
                pairs = [(f"{key} row {i + 1}", row_a, row_b)
                         for i, (row_a, row_b) in enumerate(zip(x, y))]
            for label, row_a, row_b in pairs:
                if row_a == row_b:
                    continue
                if not isinstance(row_a, list) or len(row_a) != len(row_b):
                    lines.append(f"{name}: {label}: {row_a!r} -> {row_b!r}")
                    continue
                for j, (u, v) in enumerate(zip(row_a, row_b)):
                    if u != v:
                        column = columns[j] if j < len(columns) else str(j)
                        lines.append(f"{name}: {label} ({column}): {u!r} -> {v!r}")
    return lines


def car_name(path):
    return os.path.splitext(os.path.basename(path))[0]
