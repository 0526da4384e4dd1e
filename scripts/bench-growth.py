#!/usr/bin/python3
"""Costs that must grow with the movie: builds movies of growing size and
reports, per command, the time and peak memory against the inflated size.
A benchmark, not a test: run it on a Release build.

  scripts/bench-growth.py [VEXORIN] [--quick]

Cases: a compressed movie of one big tag (inflate), many empty sprites, a
chain of sprites each placing the one before, DoAction+ShowFrame pairs, and
unknown tags; for the converters: sprites each placing one shared shape,
shapes each at its own depth, frames of one DoAction each and small bitmaps.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Platform", "testsupport"))
from swf_movie import movie_file  # noqa: E402
from swf_movie import record as tag  # noqa: E402


def movie(tags, frames=1, compress=False, version=10):
    data = movie_file(tags, frames, version)
    return b"CWS" + data[3:8] + zlib.compress(data[8:], 9) if compress else data


def big_tag(mb):
    return movie(tag(87, struct.pack("<HI", 1, 0) + bytes(mb << 20)), compress=True)


def empty_sprites(n):
    sprite = lambda i: tag(39, struct.pack("<HH", i, 1) + tag(1) + tag(0))
    return movie(b"".join(sprite(i + 1) for i in range(n)))


def sprite_chain(n):
    out = []
    for i in range(1, n + 1):
        inner = b""
        if i > 1:
            inner += tag(26, struct.pack("<BHH", 0x02, 1, i - 1))
        inner += tag(1) + tag(0)
        out.append(tag(39, struct.pack("<HH", i, 1) + inner))
    out.append(tag(26, struct.pack("<BHH", 0x02, 1, n)) + tag(1))
    return movie(b"".join(out))


def action_frames(n):
    return movie((tag(12, b"\x00") + tag(1)) * n, frames=min(n, 65535))


def unknown_tags(n):
    return movie(tag(200) * n)


SQUARE = bytes.fromhex("01004801900064000100ff000000100d2000077191bac8dc9c6ece00")  # DefineShape 1


def place(depth, character):
    return tag(26, struct.pack("<BHH", 0x02, depth, character))


def shared_shape_sprites(n):
    """Sprites each placing the one shape, each placed on the main timeline."""
    out = [tag(2, SQUARE)]
    out += [tag(39, struct.pack("<HH", i, 1) + place(1, 1) + tag(1) + tag(0)) for i in range(2, n + 2)]
    out += [place(d, d + 1) for d in range(1, n + 1)]
    return movie(b"".join(out) + tag(1))


def rectangles(n):
    """Shapes of their own, each at its own depth."""
    out = []
    for i in range(1, n + 1):
        out.append(tag(2, struct.pack("<H", i) + SQUARE[2:]))
        out.append(place(i, i))
    return movie(b"".join(out) + tag(1))


def bitmaps(n, side=64):
    pixels = zlib.compress(bytes(side * side * 4))
    return movie(b"".join(tag(36, struct.pack("<HBHH", i, 5, side, side) + pixels, long_form=True)
                          for i in range(1, n + 1)) + tag(1))


# The converters, each writing into the run's scratch folder.
CONVERTERS = [["model"], ["svg", "--out", "{tmp}/m.svg"], ["html5", "--out", "{tmp}/m.html"],
              ["xfl", "--out", "{tmp}/x{run}"], ["fla", "--out", "{tmp}/f{run}.fla", "--version", "8"]]


def run(binary, args, tmp):
    # Through /usr/bin/time: a child forked from this script would count the
    # script's own memory in its peak.
    report = os.path.join(tmp, "time.txt")
    rc = subprocess.call(["/usr/bin/time", "-f", "%e %M", "-o", report, binary] + args,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        seconds, peak_kb = f.read().split()[-2:]
    return float(seconds), int(peak_kb) / 1024.0, rc


def inflated_size(data):
    return struct.unpack("<I", data[4:8])[0]


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    quick = "--quick" in sys.argv
    here = os.path.dirname(os.path.abspath(__file__))
    binary = args[0] if args else os.path.join(here, "..", "build", "release", "Vexorin", "vexorin")
    scale = [1, 2] if quick else [1, 2, 4, 8]
    cases = [
        ("inflate", lambda k: big_tag(16 * k), [["info"]]),
        ("empty sprites", lambda k: empty_sprites(4000 * k), [["info"], ["tree"]]),
        ("sprite chain", lambda k: sprite_chain(8000 * k), [["info"], ["tree"]]),
        ("DoAction+ShowFrame", lambda k: action_frames(62500 * k), [["info"], ["tree"], ["code"]]),
        ("unknown tags", lambda k: unknown_tags(125000 * k), [["info"]]),
        ("sprites", lambda k: shared_shape_sprites(4000 * k), CONVERTERS),
        ("shapes", lambda k: rectangles(1000 * k), CONVERTERS),
        ("frames", lambda k: action_frames(1000 * k), CONVERTERS),
        ("bitmaps", lambda k: bitmaps(250 * k), CONVERTERS),
    ]
    print(f"{'case':20} {'command':6} {'inflated':>12} {'seconds':>8} {'peak MB':>8} {'B/inflated B':>12}")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "m.swf")
        for name, build, commands in cases:
            for k in scale:
                data = build(k)
                with open(path, "wb") as f:
                    f.write(data)
                size = inflated_size(data)
                del data
                for n, command in enumerate(commands):
                    rest = [a.format(tmp=tmp, run=f"{k}-{n}") for a in command[1:]]
                    seconds, peak, rc = run(binary, command[:1] + [path] + rest, tmp)
                    ratio = peak * 1048576 / size
                    flag = "" if rc == 0 else f"  (exit {rc})"
                    print(f"{name:20} {command[0]:6} {size:12d} {seconds:8.3f} {peak:8.1f} {ratio:12.1f}{flag}",
                          flush=True)


main()
