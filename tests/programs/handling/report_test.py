"""rollvex-handling as a user runs it: reports that repeat to the byte, --check on a stored
report, and bad input."""

import json
import os
import re
import subprocess
import sys

import pytest

TOOL = os.path.join(os.path.dirname(__file__), "..", "..", "..", "programs", "handling",
                    "rollvex-handling")
OVERSTEER = "cornering_front = 5.6\ncornering_rear = 4.6\n"


def run(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True,
                          check=False)


@pytest.fixture(scope="module")
def two_cars(tmp_path_factory):
    folder = tmp_path_factory.mktemp("report")
    (folder / "loose.toml").write_text(OVERSTEER)
    (folder / "stock.toml").write_text("# the built-in car\n")
    first = folder / "first.html"
    done = run(str(folder / "stock.toml"), str(folder / "loose.toml"), "-o", str(first))
    assert done.returncode == 0, done.stderr
    return folder, first


def test_a_report_repeats_to_the_byte_and_checks_clean(two_cars):
    folder, first = two_cars
    again = folder / "again.html"
    done = run(str(folder / "stock.toml"), str(folder / "loose.toml"), "-o", str(again),
               "--jobs", "1")
    assert done.returncode == 0, done.stderr
    assert first.read_bytes() == again.read_bytes()
    text = first.read_text()
    assert text.count("<svg") == 6
    # The lane change and the ramp were driven (the build's compiled module found beside the
    # trace tool).
    assert "double lane change: highest entry speed that passes</td><td>m/s</td><td>1" in text
    assert "speed raised: limit lateral acceleration</td><td>g</td><td>" in text
    assert "not driven" not in text
    assert "stock (sim)" in text and "loose (theory)" in text
    # The stored cars are run again when none is named.
    done = run("--check", str(first))
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout.strip().endswith("the same numbers")


def test_check_names_each_number_that_changed(two_cars):
    folder, first = two_cars
    text = first.read_text()
    start = text.index('id="rollvex-handling-numbers">') + len('id="rollvex-handling-numbers">')
    end = text.index("</script>", start)
    numbers = json.loads(text[start:end])
    loose = numbers["cars"][1]
    assert loose["name"] == "loose"
    row = next(r for r in loose["characteristics"] if r[0] == "critical speed")
    assert row[2] == pytest.approx(row[3], rel=5e-3)  # simulated beside the theory
    row[2] += 1.0
    # As a report of an older version: without the ramp and its rows.
    stock = numbers["cars"][0]
    del stock["ramp"]
    stock["characteristics"] = [r for r in stock["characteristics"] if "speed raised" not in r[0]]
    tampered = folder / "tampered.html"
    tampered.write_text(text[:start] + json.dumps(numbers) + text[end:])
    done = run("--check", str(tampered))
    assert done.returncode == 1
    changed = done.stdout.strip().splitlines()
    assert len(changed) == 5, done.stdout
    circle = "stock: constant radius 40 m, speed raised: "
    assert changed[0].startswith(circle + "understeer gradient (linear range): not stored, now [")
    assert changed[1].startswith(circle + "limit lateral acceleration: not stored, now [")
    assert re.match(r"stock: ramp: not stored, now \d+ rows$", changed[2]), changed[2]
    assert re.match(r"loose: critical speed \(simulated\): [0-9.]+ -> [0-9.]+$", changed[3]), \
        changed[3]
    assert changed[4].endswith("4 changed")


def test_pdf_repeats_to_the_byte(tmp_path):
    paths = [tmp_path / "a.pdf", tmp_path / "b.pdf"]
    for p in paths:
        done = run("-o", str(p))
        assert done.returncode == 0, done.stderr
    assert paths[0].read_bytes() == paths[1].read_bytes()
    assert paths[0].read_bytes().startswith(b"%PDF")


@pytest.mark.parametrize("files, args, message", [
    ({"bad.toml": "mass = 1500\ncornering_rear = 0\n"}, ["bad.toml", "-o", "r.html"],
     r"bad\.toml:2: cornering_rear: 0 is not positive"),
    ({"car.toml": ""}, ["car.toml", "-o", "r.png"], r"r\.png: the report is \.html or \.pdf"),
    ({"a.html": "<html></html>"}, ["--check", "a.html"], r"a\.html is not a handling report"),
    ({"a.html": '<script type="application/json" id="rollvex-handling-numbers">'
                '{"format": 1, "cars": [{"name": "x", "car": {"mass": "heavy"}}]}</script>'},
     ["--check", "a.html"], r"a\.html: its numbers block has no complete car for 'x'"),
    ({"a.html": '<script type="application/json" id="rollvex-handling-numbers">[1]</script>'},
     ["--check", "a.html"], r"a\.html: its numbers block is not of format 1"),
    ({}, ["missing.toml", "-o", "r.html"], r"cannot open .*missing\.toml"),
])
def test_bad_input_gets_a_message_and_status_2(tmp_path, files, args, message):
    for name, text in files.items():
        (tmp_path / name).write_text(text)
    done = run(*[str(tmp_path / a) if a.endswith((".toml", ".html", ".png")) else a
                 for a in args])
    assert done.returncode == 2, done.stdout
    assert re.search(message, done.stderr), done.stderr
    assert not (tmp_path / "r.html").exists()
