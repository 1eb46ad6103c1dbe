#!/usr/bin/python3
# The module as a user installs it, offline: `python -m build --no-isolation` makes an sdist
# and a wheel; the wheel installs into a fresh virtual environment, and `pip install .` of the
# unpacked sdist into another; the module's tests pass under both.
#
# Usage: package_check.py SOURCE_DIR ROLLVEX_TRACE
import glob
import os
import subprocess
import sys
import tarfile
import tempfile


def run(*command, **options):
    print("+", " ".join(command), flush=True)
    subprocess.run(command, check=True, **options)


def fresh_venv(folder):
    run("/usr/bin/python3", "-m", "venv", "--system-site-packages", folder)
    return os.path.join(folder, "bin", "python")


def main(source, trace_tool):
    tests = os.path.join(source, "tests", "python")
    with tempfile.TemporaryDirectory() as work:
        dist = os.path.join(work, "dist")
        # The build works on a copy of the sdist, so the source tree gets no build output.
        run(sys.executable, "-m", "build", "--no-isolation", "--outdir", dist, source)
        (wheel,) = glob.glob(os.path.join(dist, "*.whl"))
        (sdist,) = glob.glob(os.path.join(dist, "*.tar.gz"))
        with tarfile.open(sdist) as archive:
            archive.extractall(work)
        unpacked = os.path.join(work, os.path.basename(sdist)[: -len(".tar.gz")])
        for name, install in [("wheel", [wheel]),
                              ("source", ["--no-build-isolation", unpacked])]:
            python = fresh_venv(os.path.join(work, name))
            run(python, "-m", "pip", "install", "--no-index", *install)
            # Run from the work folder: only the installed package can be imported.
            run(python, "-m", "pytest", "-q", "-p", "no:cacheprovider", tests, cwd=work,
                env=dict(os.environ, ROLLVEX_TRACE=trace_tool, PYTHONPATH=""))


if __name__ == "__main__":
    main(*sys.argv[1:])
