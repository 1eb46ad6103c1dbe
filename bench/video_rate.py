#!/usr/bin/python3
"""Frames per second of rollvex-trace --video against ffmpeg alone encoding the same frames with
the same output arguments, in the same rounds. The tool first runs once with a stand-in encoder
that keeps its arguments and its stream of coded frames, which ffmpeg decodes once into raw
frames in a file; each round then runs ffmpeg on the raw frames read from that file, ffmpeg with
the raw frames piped in by cat through a pipe of the tool's size (what piping raw frames would
allow), and the tool with the real ffmpeg (the order reversed every other round). Prints each
round's rates and the tool's share of ffmpeg's rate, their median and spread, with the aim
beside, and checks that the tool's video has the same encoded frames as ffmpeg's alone.

Usage: video_rate.py [FRAMES [ROUNDS]]   (default 1500 frames at 800x600, 5 rounds) from the
source tree, with ROLLVEX_NATIVE_BUILD naming the native build folder (default build/native).
The raw frames take FRAMES * 1.92 MB in the temporary folder (TMPDIR)."""

import fcntl
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from counts import count_argument

AIM = 0.90
WIDTH, HEIGHT = 800, 600
PIPE_BYTES = 1 << 20  # what the tool asks for

STAND_IN = """#!/bin/sh
# Keeps the arguments, one a line, and the frames.
for a in "$@"; do printf '%s\\n' "$a"; done >"$ROLLVEX_BENCH_DIR/args"
exec cat >"$ROLLVEX_BENCH_DIR/frames.avi"
"""
# The input options of raw frames as the store holds them (0x00RRGGBB words, little-endian) at
# the tool's rate, in place of the tool's "-f avi".
RAW_INPUT = ["-f", "rawvideo", "-pixel_format", "bgr0", "-video_size", f"{WIDTH}x{HEIGHT}",
             "-framerate", "62.5"]


def run(argv, stdin_path=None, env=None):
    """Wall seconds of one run, which must succeed."""
    start = time.perf_counter()
    with open(stdin_path or os.devnull, "rb") as stdin, open(os.devnull, "wb") as null:
        actions = [(os.POSIX_SPAWN_DUP2, stdin.fileno(), 0), (os.POSIX_SPAWN_DUP2, null.fileno(), 1)]
        pid = os.posix_spawn(argv[0], argv, env or os.environ, file_actions=actions)
        _, status, _ = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"video_rate: {' '.join(argv)} failed ({status})")
    return time.perf_counter() - start


def run_piped(argv, raw):
    """Wall seconds of argv reading raw through a pipe that cat fills."""
    start = time.perf_counter()
    read_end, write_end = os.pipe()
    try:
        fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, PIPE_BYTES)
    except OSError:
        pass  # the system's default pipe
    with open(os.devnull, "wb") as null:
        cat = os.posix_spawn("/bin/cat", ["cat", raw], os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, write_end, 1)])
        reader = os.posix_spawn(argv[0], argv, os.environ,
                                file_actions=[(os.POSIX_SPAWN_DUP2, read_end, 0),
                                              (os.POSIX_SPAWN_DUP2, null.fileno(), 1)])
        os.close(read_end)
        os.close(write_end)
        statuses = [os.wait4(pid, 0)[1] for pid in (cat, reader)]
    if any(os.waitstatus_to_exitcode(s) != 0 for s in statuses):
        sys.exit(f"video_rate: cat | {argv[0]} failed")
    return time.perf_counter() - start


def frame_hashes(ffmpeg, video):
    """The hash of each encoded frame of the video's stream, as the container keeps them."""
    out = subprocess.run([ffmpeg, "-v", "error", "-nostdin", "-i", video, "-map", "0:v", "-c",
                          "copy", "-f", "framemd5", "-"], capture_output=True, check=True).stdout
    return [line.rsplit(b",", 1)[-1].strip() for line in out.splitlines()
            if not line.startswith(b"#")]


def main():
    frames = count_argument(1, 1500, __doc__)
    rounds = count_argument(2, 5, __doc__)
    build = os.environ.get("ROLLVEX_NATIVE_BUILD", "build/native")
    tool = os.path.abspath(os.path.join(build, "programs/trace/rollvex-trace"))
    ffmpeg = shutil.which("ffmpeg")
    if not os.access(tool, os.X_OK) or ffmpeg is None:
        sys.exit(f"video_rate: needs {tool} (the native build) and ffmpeg on PATH")
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "drive.txt")
        with open(script, "w") as f:
            f.write(f"tap up 5\ntap right 3\ntick {frames}\n")
        # The capture: the tool then finds no video in the file and fails, as it should.
        stand_in_dir = os.path.join(work, "bin")
        os.mkdir(stand_in_dir)
        with open(os.path.join(stand_in_dir, "ffmpeg"), "w") as f:
            f.write(STAND_IN)
        os.chmod(os.path.join(stand_in_dir, "ffmpeg"), 0o755)
        env = dict(os.environ, PATH=stand_in_dir + os.pathsep + os.environ["PATH"],
                   ROLLVEX_BENCH_DIR=work)
        with open(os.devnull, "wb") as null:
            pid = os.posix_spawn(tool, [tool, "--video", os.path.join(work, "capture.mp4"),
                                        script], env,
                                 file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
            os.wait4(pid, 0)
        raw = os.path.join(work, "frames.raw")
        run([ffmpeg, "-v", "error", "-nostdin", "-f", "avi", "-i",
             os.path.join(work, "frames.avi"), "-f", "rawvideo", "-pix_fmt", "bgr0", raw])
        if os.path.getsize(raw) != frames * WIDTH * HEIGHT * 4:
            sys.exit("video_rate: the capture did not keep every frame")
        with open(os.path.join(work, "args")) as f:
            args = f.read().splitlines()
        coded_input = args.index("avi") - 1
        args[coded_input:coded_input + 2] = RAW_INPUT
        alone = [ffmpeg] + args[:-1] + ["file:" + os.path.join(work, "alone.mp4")]
        through = [tool, "--video", os.path.join(work, "tool.mp4"), script]
        piped = alone[:-1] + ["file:" + os.path.join(work, "piped.mp4")]
        commands = {"ffmpeg": lambda: run(alone, raw), "piped": lambda: run_piped(piped, raw),
                    "tool": lambda: run(through)}
        for command in commands.values():
            command()  # a warm-up: the encoder's libraries and the frames in the page cache
        shares, piped_shares = [], []
        for r in range(rounds):
            order = ("ffmpeg", "piped", "tool") if r % 2 == 0 else ("tool", "piped", "ffmpeg")
            wall = {name: commands[name]() for name in order}
            shares.append(wall["ffmpeg"] / wall["tool"])
            piped_shares.append(wall["ffmpeg"] / wall["piped"])
            print(f"round {r + 1}: ffmpeg alone {frames / wall['ffmpeg']:.0f} frames/s, "
                  f"raw fed by cat {frames / wall['piped']:.0f}, the tool "
                  f"{frames / wall['tool']:.0f}: {shares[-1]:.2f} of ffmpeg's alone")
        packets = [frame_hashes(ffmpeg, os.path.join(work, name))
                   for name in ("tool.mp4", "alone.mp4")]
        if packets[0] != packets[1] or not packets[0]:
            sys.exit("video_rate: the tool's video differs from ffmpeg's alone")
    print(f"load average {' '.join(f'{x:.1f}' for x in os.getloadavg())}; the tool's video "
          f"and ffmpeg's alone have the same {len(packets[0])} encoded frames")
    print(f"{WIDTH}x{HEIGHT}, {frames} frames: the tool's rate / ffmpeg's alone: median "
          f"{statistics.median(shares):.2f}, {min(shares):.2f}-{max(shares):.2f} over {rounds} "
          f"rounds (aim: at least {AIM})")
    print(f"raw frames fed by cat through a pipe / ffmpeg alone: median "
          f"{statistics.median(piped_shares):.2f}, {min(piped_shares):.2f}-"
          f"{max(piped_shares):.2f}")


if __name__ == "__main__":
    main()
