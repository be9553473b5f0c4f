#!/usr/bin/env python3
"""Whole-process timings of tarvelo-cli against ImageMagick doing the comparable job, measured
in the same run: for each job the two programs run in turn (paired, interleaved), and the
medians, their ratio and the peak memory (largest resident set of any run) are printed.

  bench/compare.py --cli PATH --maker PATH --work DIR [--runs N] [--jobs-test]

bench/compare.sh builds the Release binary and calls this.
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from golden import DEFAULT_PALETTE, settings_record  # noqa: E402

IM = "convert-im6.q16"
THREE_BIT = [0, 36, 72, 109, 145, 182, 218, 255]
TWO_BIT = [0, 85, 170, 255]

# name, settings changes, ImageMagick geometry and colour map ("s5", "s8" or "yjk").
JOBS = [
    ("SCREEN5", dict(screenMode=0), "256x212", "s5"),
    ("SCREEN5, 50%:50% tiles", dict(screenMode=0, meshTile=1), "256x212", "s5"),
    ("SCREEN5, interlaced", dict(screenMode=0, interlace=1), "256x424", "s5"),
    ("SCREEN7", dict(screenMode=1), "512x212", "s5"),
    ("SCREEN7, interlaced, tiles", dict(screenMode=1, interlace=1, meshTile=1), "512x424", "s5"),
    ("SCREEN8", dict(screenMode=2), "256x212", "s8"),
    ("SCREEN8, tiles", dict(screenMode=2, meshTile=1), "256x212", "s8"),
    ("SCREEN10/11, algorithm 1", dict(screenMode=3), "256x212", "yjk"),
    ("SCREEN12, algorithm 0", dict(screenMode=4, naturalImageAlgorithm=0), "256x212", "yjk"),
    ("SCREEN12, algorithm 1", dict(screenMode=4), "256x212", "yjk"),
    ("SCREEN12, algorithm 2", dict(screenMode=4, naturalImageAlgorithm=2), "256x212", "yjk"),
    ("SCREEN12, algorithm 3", dict(screenMode=4, naturalImageAlgorithm=3), "256x212", "yjk"),
    ("SCREEN12, algorithm 4", dict(screenMode=4, naturalImageAlgorithm=4), "256x212", "yjk"),
    ("SCREEN12, algorithm 1, interlaced", dict(screenMode=4, interlace=1), "256x424", "yjk"),
    ("SCREEN12, no diffusion", dict(screenMode=4, errorDiffusion=0), "256x212", "yjk"),
]
BIG_JOBS = ["SCREEN5", "SCREEN8", "SCREEN12, algorithm 1", "SCREEN12, algorithm 1, interlaced"]


def write_colour_map(path, colours):
    """A one-line 24-bit BMP holding the colours ImageMagick may use."""
    width = len(colours)
    stride = (3 * width + 3) // 4 * 4
    row = b"".join(bytes((b, g, r)) for r, g, b in colours) + bytes(stride - 3 * width)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(row), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, 1, 1, 24, 0, len(row), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + row)


def im_arguments(work, colours):
    if colours == "yjk":
        # YJK has no colour list; 32 levels a channel stands for its 5-bit luminance.
        return ["-dither", "FloydSteinberg", "-posterize", "32"]
    return ["-dither", "FloydSteinberg", "-remap", os.path.join(work, colours + ".bmp")]


def timed(command, cwd):
    """Wall time in ms of one run."""
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = (time.perf_counter() - start) * 1000.0
    if result.returncode != 0:
        raise SystemExit(f"failed: {' '.join(command)}")
    return elapsed


def peak_memory(command, cwd):
    """Peak resident memory in KiB of one run, as GNU time reports it (a child's own rusage
    would count the memory of the Python process it was forked from)."""
    report = os.path.join(cwd, "time.txt")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, cwd=cwd,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])


def compare(cli, work, picture, job, runs):
    name, changes, geometry, colours = job
    record = os.path.join(work, "job.tvl")
    with open(record, "wb") as f:
        f.write(settings_record(**dict(dict(resize=1), **changes)))
    out = os.path.join(work, "out")
    tarvelo = [cli, "-q", "-s", record, "-o", out, picture]
    magick = [IM, picture, "-resize", geometry + "!"] + im_arguments(work, colours) + [
        os.path.join(out, "im.bmp")]
    ours, theirs = [], []
    for i in range(runs + 1):
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        pair = [("t", tarvelo), ("m", magick)]
        if i % 2:
            pair.reverse()
        for who, command in pair:
            elapsed = timed(command, work)
            if i == 0:
                continue  # the first pair only warms the caches
            (ours if who == "t" else theirs).append(elapsed)
    memory, im_memory = peak_memory(tarvelo, work), peak_memory(magick, work)
    a, b = statistics.median(ours), statistics.median(theirs)
    return f"| {name} | {a:.1f} ms | {b:.1f} ms | {a / b:.3f} | {memory / 1024:.1f} MiB | " \
           f"{im_memory / 1024:.1f} MiB |"


def jobs_scaling(cli, work, picture, count=24):
    """Pictures per second of one batch with -j 1 and -j 2 (SCREEN12, algorithm 1)."""
    folder = os.path.join(work, "batch")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    inputs = []
    for i in range(count):
        link = os.path.join(folder, f"p{i:02d}.bmp")
        os.symlink(picture, link)
        inputs.append(link)
    record = os.path.join(work, "batch.tvl")
    with open(record, "wb") as f:
        f.write(settings_record(screenMode=4, resize=1))
    rates = {}
    command = [cli, "-q", "-s", record, "-o", os.path.join(folder, "out")] + inputs
    for jobs in (1, 2, 1, 2, 1, 2):
        elapsed = timed(command[:1] + ["-j", str(jobs)] + command[1:], work)
        rates.setdefault(jobs, []).append(count * 1000.0 / elapsed)
    one = statistics.median(rates[1])
    two = statistics.median(rates[2])
    peak = peak_memory(command[:1] + ["-j", "2"] + command[1:], work) / 1024
    return (f"-j 1: {one:.1f} pictures/s, -j 2: {two:.1f} pictures/s, scaling {two / one:.2f}x "
            f"(peak memory of the -j 2 process {peak:.1f} MiB)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--maker", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--only", help="run only the jobs whose name contains this")
    parser.add_argument("--no-big", action="store_true", help="skip the 4000 x 3000 picture")
    parser.add_argument("--no-jobs", action="store_true", help="skip the -j 2 scaling")
    args = parser.parse_args()
    if shutil.which(IM) is None:
        raise SystemExit(f"{IM} is missing: apt-get install imagemagick")
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    cli = os.path.abspath(args.cli)
    write_colour_map(os.path.join(work, "s5.bmp"),
                     [(THREE_BIT[r], THREE_BIT[g], THREE_BIT[b]) for g, r, b in DEFAULT_PALETTE])
    write_colour_map(os.path.join(work, "s8.bmp"),
                     [(THREE_BIT[(q >> 2) & 7], THREE_BIT[q >> 5], TWO_BIT[q & 3])
                      for q in range(256)])
    pictures = {}
    for name, (w, h, grain) in {"photo1080": (1920, 1080, 12), "photo4k": (4000, 3000, 8),
                                "one": (1, 1, 0)}.items():
        pictures[name] = os.path.join(work, name + ".bmp")
        if not os.path.exists(pictures[name]):
            subprocess.run([args.maker, str(w), str(h), pictures[name], str(grain)], check=True)
    load = open("/proc/loadavg").read().split()[:3]
    print(f"load average before: {' '.join(load)}; {args.runs} paired runs per job, medians")
    header = "| Job | tarvelo-cli | ImageMagick | ratio | peak memory | IM peak memory |\n" \
             "|---|---|---|---|---|---|"
    selected = [job for job in JOBS if not args.only or args.only in job[0]]
    print("\n1920 x 1080 photo, resize on, files written, everything else default\n" + header)
    for job in selected:
        print(compare(cli, work, pictures["photo1080"], job, args.runs), flush=True)
    one_job = ("1 x 1 BMP (fixed cost), SCREEN12", dict(screenMode=4, resize=0), "256x212", "yjk")
    print(compare(cli, work, pictures["one"], one_job, args.runs), flush=True)
    if not args.no_big:
        print("\n4000 x 3000 photo\n" + header)
        for job in selected:
            if job[0] in BIG_JOBS:
                print(compare(cli, work, pictures["photo4k"], job, max(3, args.runs // 2)),
                      flush=True)
    if not args.no_jobs:
        print("\n" + jobs_scaling(cli, work, pictures["photo1080"]))
    load = open("/proc/loadavg").read().split()[:3]
    print(f"\nload average after: {' '.join(load)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
