# Shared helpers of the module's tests: the trace tool to compare with, and rows written back
# as the trace tool's CSV text so that a comparison sees every bit and every signed zero.
#
# The tests import the module from PYTHONPATH (the build's python/ folder, or an installed
# package) and run the trace tool named by ROLLVEX_TRACE.
import io
import os
import subprocess

import numpy as np
import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(ROOT, "examples")

# A drive that passes through every kind of command, both slip switches and the brake.
MIXED_SCRIPT = """\
tap up 4
tick 150
tap right 3
tick 60
key insert
tick 15
key shift
tick 30
key space
tick 25
tap left 5
key down 3
tick 80
tap pgdn 2
key f12
tick 10
"""


@pytest.fixture(scope="session")
def trace_tool():
    path = os.environ.get("ROLLVEX_TRACE")
    if not path:
        pytest.skip("ROLLVEX_TRACE names no trace tool")
    return path


def run_trace(tool, script, *options):
    """The trace tool's standard output for the script text."""
    done = subprocess.run([tool, *options, "-"], input=script.encode(), capture_output=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr.decode()
    return done.stdout


def field_text(value, kind):
    if kind == "f4":
        return "%.9g" % float(value)
    if kind == "f8":
        return "%.17g" % float(value)
    if kind == "b1":
        return "1" if value else "0"
    return str(int(value))


def rows_csv(rows):
    """Rows of the module's row_dtype as the trace tool's CSV bytes, header included."""
    names = rows.dtype.names
    kinds = [rows.dtype[n].str[1:] if rows.dtype[n].kind != "b" else "b1" for n in names]
    out = io.StringIO()
    out.write(",".join(names) + "\n")
    for row in rows:
        cells = []
        for name, kind in zip(names, kinds):
            if name == "time":
                cells.append("%.2f" % row["time"])
            else:
                cells.append(field_text(row[name], kind))
        out.write(",".join(cells) + "\n")
    return out.getvalue().encode()


def same_bits(a, b):
    """Two records or arrays of one dtype hold the same bytes."""
    return np.asarray(a).tobytes() == np.asarray(b).tobytes()
