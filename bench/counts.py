"""Whole-number arguments of the benchmark scripts: a clear message and the script's usage
for anything else."""

import sys


def count_argument(index, default, usage):
    """The whole number from 1 at sys.argv[index], or the default where it is not given."""
    if len(sys.argv) <= index:
        return default
    text = sys.argv[index]
    if not text.isdigit() or int(text) < 1:
        name = sys.argv[0].rsplit("/", 1)[-1]
        sys.exit(f"{name}: {text!r} is not a whole number from 1\n{usage}")
    return int(text)
