#!/usr/bin/env python3
"""Golden corpus: converts a fixed set of pictures through tarvelo-cli with a wide matrix of
settings and records a checksum of every screen file, palette file, preview PNG, final settings
record and message, so that a faster build can be proven to write exactly the same bytes.

  bench/golden.py --cli PATH --maker PATH --work DIR --record MANIFEST
  bench/golden.py --cli PATH --maker PATH --work DIR --check MANIFEST

--record writes the manifest (run it with a trusted binary, kept outside the repository);
--check runs the same matrix with another binary and lists every difference (exit 1 if any).
--maker is the make_photo_bmp tool of bench/tools. Pictures are made once in WORK/pictures.
"""

import argparse
import concurrent.futures
import hashlib
import os
import random
import re
import shutil
import struct
import subprocess
import sys

CORPUS = os.environ.get("TARVELO_CORPUS_DIR", "/work/shared/corpus")

DEFAULT_PALETTE = [(0, 0, 0), (0, 0, 0), (6, 1, 1), (7, 3, 3), (1, 1, 7), (3, 2, 7), (1, 5, 1),
                   (6, 2, 7), (1, 7, 1), (3, 7, 3), (6, 6, 1), (6, 6, 4), (4, 1, 1), (2, 6, 5),
                   (5, 5, 5), (7, 7, 7)]

DEFAULTS = dict(screenMode=0, cutOffError=0, errorDiffusion=1, interlace=0, colorSelectMode=0,
                diffusionCoefficient=0.43, allFixedPalette=0, resize=0, palette=DEFAULT_PALETTE,
                paletteOutput=1, autoFileName=1, naturalImageAlgorithm=1, jkRecalc=1,
                ditherPattern=2, outputTarget=3, paletteEntryMode=[0] * 16, colorPrecision=0,
                ditherCombine=0, skipColorZero=0, zeroMode=0, zeroColor=0, zeroX=0, zeroY=0,
                meshTile=0)


def settings_record(**changes):
    """The 288-byte settings file of the defaults with `changes` applied."""
    s = dict(DEFAULTS, **changes)
    out = bytearray(288)
    struct.pack_into("<II", out, 0, s["screenMode"], s["cutOffError"])
    struct.pack_into("<BB", out, 8, s["errorDiffusion"], s["interlace"])
    struct.pack_into("<I", out, 12, s["colorSelectMode"])
    struct.pack_into("<f", out, 16, s["diffusionCoefficient"])
    struct.pack_into("<BB", out, 20, s["allFixedPalette"], s["resize"])
    for k, (g, r, b) in enumerate(s["palette"]):
        struct.pack_into("<iii", out, 24 + 12 * k, g, r, b)
    struct.pack_into("<I", out, 216, s["paletteOutput"])
    struct.pack_into("<B", out, 220, s["autoFileName"])
    struct.pack_into("<IB", out, 224, s["naturalImageAlgorithm"], s["jkRecalc"])
    struct.pack_into("<II", out, 232, s["ditherPattern"], s["outputTarget"])
    out[240:256] = bytes(s["paletteEntryMode"])
    struct.pack_into("<II", out, 256, s["colorPrecision"], s["ditherCombine"])
    struct.pack_into("<B", out, 264, s["skipColorZero"])
    struct.pack_into("<IIii", out, 268, s["zeroMode"], s["zeroColor"], s["zeroX"], s["zeroY"])
    struct.pack_into("<B", out, 284, s["meshTile"])
    return bytes(out)


def bmp24(width, height, pixel):
    """A bottom-up 24-bit BMP; pixel(x, y) gives (r, g, b) with y counted from the top."""
    stride = (3 * width + 3) // 4 * 4
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - 3 * width)
        rows += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + bytes(rows)


def make_pictures(maker, folder):
    os.makedirs(folder, exist_ok=True)
    photos = {"photo1080": (1920, 1080, 12), "photo4k": (4000, 3000, 8), "photo640": (640, 480, 0),
              "odd333": (333, 217, 20), "odd511": (511, 423, 30), "odd513": (513, 425, 6),
              "odd257": (257, 213, 40), "wide1000x7": (1000, 7, 10), "tall7x100": (7, 100, 10),
              "tiny8": (8, 8, 5), "thin2x1000": (2, 1000, 50), "half512": (512, 424, 25)}
    for name, (w, h, grain) in photos.items():
        path = os.path.join(folder, name + ".bmp")
        if not os.path.exists(path):
            subprocess.run([maker, str(w), str(h), path, str(grain)], check=True)
    rng = random.Random(1234)
    small = {
        # Full-range noise drives the carried errors to their extremes.
        "noise256": (256, 212, lambda x, y: (rng.randrange(256), rng.randrange(256),
                                             rng.randrange(256))),
        "noise512": (512, 424, lambda x, y: tuple(rng.choice((0, 255, rng.randrange(256)))
                                                  for _ in range(3))),
        "noise97": (130, 97, lambda x, y: (rng.randrange(256), rng.randrange(256),
                                           rng.randrange(256))),
        "bars": (300, 212, lambda x, y: ((x // 37 % 2) * 255, (x // 19 % 2) * 255,
                                         (y // 23 % 2) * 255)),
        "grey": (256, 212, lambda x, y: ((x + y) % 256,) * 3),
        "one": (1, 1, lambda x, y: (200, 30, 90)),
        "three": (3, 3, lambda x, y: (x * 100, y * 100, 255)),
    }
    for name, (w, h, pixel) in small.items():
        path = os.path.join(folder, name + ".bmp")
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(bmp24(w, h, pixel))
    corpus = []
    for root, _, files in os.walk(CORPUS):
        for f in sorted(files):
            if f.lower().endswith(".bmp"):
                corpus.append(os.path.join(root, f))
    return sorted(corpus)


MODES = range(5)
PALETTE_VARIANTS = {
    "auto": {},
    "mixed": dict(paletteEntryMode=[2, 0, 1, 0, 2, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0]),
    "fixed": dict(allFixedPalette=1),
    "few": dict(paletteEntryMode=[1] * 13 + [0, 2, 0]),
}


def cases(p):
    """(name, settings record changes, pictures, with -p) for every run."""
    out = []
    big = [p("photo1080")]
    for mode in MODES:
        for interlace in (0, 1):
            out.append((f"big-m{mode}-i{interlace}", dict(screenMode=mode, interlace=interlace,
                                                          resize=1), big + [p("photo4k")], True))
            out.append((f"crop-m{mode}-i{interlace}", dict(screenMode=mode, interlace=interlace),
                        [p("odd333"), p("odd511"), p("odd513"), p("half512"), p("noise512"),
                         p("one"), p("three"), p("wide1000x7"), p("tall7x100")], interlace == 1))
            out.append((f"resize-m{mode}-i{interlace}", dict(screenMode=mode, interlace=interlace,
                                                             resize=1),
                        [p("odd257"), p("tiny8"), p("thin2x1000"), p("wide1000x7"), p("bars"),
                         p("noise97"), p("photo640")], interlace == 0))
    # One picture alone: its scaling may share the two cores.
    for mode in MODES:
        out.append((f"alone-m{mode}", dict(screenMode=mode, resize=1), big, mode % 2 == 0))
        out.append((f"alone4k-m{mode}", dict(screenMode=mode, resize=1, interlace=mode % 2),
                    [p("photo4k")], mode == 4))
    for mode in (0, 1, 2):
        for pattern in range(9):
            for combine in range(4):
                out.append((f"dither-m{mode}-d{pattern}-c{combine}",
                            dict(screenMode=mode, ditherPattern=pattern, ditherCombine=combine),
                            [p("noise256"), p("grey"), p("photo640")], False))
    for mode in (3, 4):
        for pattern in range(9):
            out.append((f"ydither-m{mode}-d{pattern}", dict(screenMode=mode, ditherPattern=pattern,
                                                           resize=1),
                        [p("photo640"), p("noise97")], False))
        for algorithm in range(5):
            for recalc in (0, 1):
                for diffusion in (0, 1):
                    for interlace in (0, 1):
                        out.append((f"yjk-m{mode}-a{algorithm}-r{recalc}-e{diffusion}-i{interlace}",
                                    dict(screenMode=mode, naturalImageAlgorithm=algorithm,
                                         jkRecalc=recalc, errorDiffusion=diffusion,
                                         interlace=interlace, resize=1),
                                    [p("photo640"), p("noise256"), p("bars"), p("odd333")],
                                    algorithm == 1))
    for mode in (0, 1):
        for mesh in (0, 1):
            for select in (0, 1):
                for variant, changes in PALETTE_VARIANTS.items():
                    for skip in (0, 1):
                        out.append((f"pal-m{mode}-t{mesh}-s{select}-{variant}-z{skip}",
                                    dict(changes, screenMode=mode, meshTile=mesh,
                                         colorSelectMode=select, skipColorZero=skip, resize=1),
                                    [p("photo640"), p("noise256"), p("bars")], mesh == 1))
        for output in range(4):
            out.append((f"palout-m{mode}-o{output}", dict(screenMode=mode, paletteOutput=output,
                                                          resize=1), [p("photo640")], False))
    for mode in (2,):
        for mesh in (0, 1):
            for skip in (0, 1):
                out.append((f"s8-t{mesh}-z{skip}", dict(screenMode=2, meshTile=mesh,
                                                        skipColorZero=skip, resize=1),
                            [p("photo640"), p("noise256"), p("bars")], True))
    for mode in MODES:
        for zero, extra in ((1, dict(zeroColor=0)), (1, dict(zeroColor=0xFFFFFF)),
                            (1, dict(zeroColor=0x6D2400)), (2, dict(zeroX=5, zeroY=3)),
                            (2, dict(zeroX=-5, zeroY=10000))):
            out.append((f"zero-m{mode}-z{zero}-{extra.get('zeroColor', extra.get('zeroX'))}",
                        dict(extra, screenMode=mode, zeroMode=zero, resize=1,
                             colorPrecision=mode % 3, skipColorZero=mode % 2),
                        [p("bars"), p("photo640"), p("noise97")], zero == 2))
        for cut in (0, 5, 40, 255):
            for coefficient in (0.0, 0.1, 0.43, 0.5):
                out.append((f"cut-m{mode}-c{cut}-k{coefficient}",
                            dict(screenMode=mode, cutOffError=cut,
                                 diffusionCoefficient=coefficient, resize=1),
                            [p("noise256"), p("photo640")], False))
        for precision in range(5):
            out.append((f"prec-m{mode}-p{precision}", dict(screenMode=mode,
                                                           colorPrecision=precision, resize=1),
                        [p("photo640"), p("grey")], precision == 4))
        for target in (1, 2):
            out.append((f"target-m{mode}-o{target}", dict(screenMode=mode, outputTarget=target,
                                                          resize=1), [p("odd333")], target == 2))
    rng = random.Random(20240601)
    names = ["photo640", "noise256", "noise512", "odd333", "odd511", "bars", "grey", "noise97",
             "odd257", "half512", "tiny8", "photo1080"]
    for i in range(160):
        mode = rng.randrange(5)
        entry_modes = [rng.choice((0, 0, 0, 1, 2)) for _ in range(16)]
        palette = [tuple(rng.randrange(8) for _ in range(3)) for _ in range(16)]
        changes = dict(screenMode=mode, cutOffError=rng.choice((0, 0, 3, 17, 200)),
                       errorDiffusion=rng.randrange(2), interlace=rng.randrange(2),
                       colorSelectMode=rng.randrange(2),
                       diffusionCoefficient=rng.choice((0.0, 0.05, 0.25, 0.43, 0.499, 0.5)),
                       allFixedPalette=rng.choice((0, 0, 0, 1)), resize=rng.randrange(2),
                       palette=palette, paletteOutput=rng.randrange(4),
                       naturalImageAlgorithm=rng.randrange(5), jkRecalc=rng.randrange(2),
                       ditherPattern=rng.randrange(9), paletteEntryMode=entry_modes,
                       colorPrecision=rng.randrange(5), ditherCombine=rng.randrange(4),
                       skipColorZero=rng.randrange(2), zeroMode=rng.randrange(3),
                       zeroColor=rng.choice((0, 0xFFFFFF, rng.randrange(1 << 24))),
                       zeroX=rng.randrange(-10, 2000), zeroY=rng.randrange(-10, 2000),
                       meshTile=rng.randrange(2), outputTarget=rng.choice((1, 3, 3)))
        pictures = [p(n) for n in rng.sample(names, 2)]
        out.append((f"random-{i:03d}", changes, pictures, rng.randrange(2) == 1))
    return out


def corpus_cases(corpus):
    return [(f"corpus-{name}", changes, corpus, True) for name, changes in (
        ("s5", dict(screenMode=0, resize=1)), ("s12", dict(screenMode=4, resize=1, interlace=1)),
        ("s8", dict(screenMode=2)), ("s7", dict(screenMode=1, interlace=1)),
        ("s10", dict(screenMode=3, interlace=1, meshTile=1)))]


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()[:20]


def messages_digest(stderr, folder):
    """The system's own texts on standard error, in order: the runs of non-ASCII text. How the
    command line frames them (prefixes, glosses, a summary with its time) may change between
    versions; the messages themselves may not."""
    text = stderr.decode("utf-8", "replace").replace(folder, "@")
    messages = re.findall(r"[^\x00-\x7f]+", text)
    return hashlib.sha256("\n".join(messages).encode()).hexdigest()[:20]


def run_case(cli, work, case):
    name, changes, pictures, preview = case
    folder = os.path.join(work, "runs", name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "out"))
    record = os.path.join(folder, "settings.tvl")
    with open(record, "wb") as f:
        f.write(settings_record(**changes))
    # Pictures are linked in so that every output name is unique and the run needs no -o.
    inputs = []
    for i, picture in enumerate(pictures):
        link = os.path.join(folder, "out", f"{i:02d}-{os.path.basename(picture)}")
        os.symlink(os.path.abspath(picture), link)
        inputs.append(link)
    command = [cli, "-q", "-j", "1", "-s", record, "--write-settings",
               os.path.join(folder, "final.tvl")]
    if preview:
        os.makedirs(os.path.join(folder, "preview"))
        command += ["-p", os.path.join(folder, "preview")]
    result = subprocess.run(command + ["--"] + inputs, capture_output=True, cwd=folder)
    lines = [f"{name} exit {result.returncode}", f"{name} messages {messages_digest(result.stderr, folder)}"]
    for root, _, files in os.walk(folder):
        for f in sorted(files):
            path = os.path.join(root, f)
            if os.path.islink(path) or f == "settings.tvl":
                continue
            lines.append(f"{name} {os.path.relpath(path, folder)} {digest(path)}")
    shutil.rmtree(folder, ignore_errors=True)
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--maker", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--only", help="run only the cases whose name starts with this")
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--record")
    group.add_argument("--check")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    pictures = os.path.join(work, "pictures")
    corpus = make_pictures(os.path.abspath(args.maker), pictures)
    todo = cases(lambda n: os.path.join(pictures, n + ".bmp")) + corpus_cases(corpus)
    if args.only:
        todo = [c for c in todo if c[0].startswith(args.only)]
    cli = os.path.abspath(args.cli)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda c: run_case(cli, work, c), todo))
    lines = [line for case_lines in results for line in case_lines]
    if args.record:
        with open(args.record, "w") as f:
            f.write("\n".join(lines) + "\n")
        print(f"{len(todo)} runs, {len(lines)} lines recorded in {args.record}")
        return 0
    with open(args.check) as f:
        expected = [line for line in f.read().splitlines()
                    if not args.only or line.startswith(args.only)]
    if lines == expected:
        print(f"{len(todo)} runs, {len(lines)} lines: all identical")
        return 0
    have, want = set(lines), set(expected)
    for line in sorted(want - have)[:40]:
        print("expected:", line)
    for line in sorted(have - want)[:40]:
        print("got:     ", line)
    print(f"{len(want - have)} expected lines missing, {len(have - want)} unexpected")
    return 1


if __name__ == "__main__":
    sys.exit(main())
