#!/usr/bin/python3
"""Writes the four hostile "bomb" movies that every command must finish
within its budget (about 10 s of CPU and 1 GiB), or refuse with a message:

  depths.swf   one shape placed at 65,535 depths
  nested.swf   20,000 sprites, each placing the one before
  fonts.swf    8,000 one-glyph fonts, each with a text
  bitmaps.swf  twenty 8192 x 8192 lossless bitmaps of zeros

  scripts/bombs.py OUTDIR [--measure VEXORIN]

With --measure, runs every command on each movie through /usr/bin/time and
prints user+system CPU seconds and the peak resident memory.
"""
import os
import signal
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Platform", "testsupport"))
from swf_movie import movie_file  # noqa: E402
from swf_movie import record as tag  # noqa: E402

# DefineShape 1: a red 100 x 100 twip square.
SHAPE = bytes.fromhex("01004801900064000100ff000000100d2000077191bac8dc9c6ece00")


def compressed(tags, frames=1):
    data = movie_file(tags, frames)
    return b"CWS" + data[3:8] + zlib.compress(data[8:], 9)


def place(depth, character):
    return tag(26, struct.pack("<BHH", 0x02, depth, character))


def depths(n=65535):
    return compressed(tag(2, SHAPE) + b"".join(place(d, 1) for d in range(1, n + 1)) + tag(1))


def nested(n=20000):
    out = [tag(2, SHAPE)]
    for i in range(2, n + 2):
        out.append(tag(39, struct.pack("<HH", i, 1) + place(1, i - 1) + tag(1) + tag(0)))
    out.append(place(1, n + 1) + tag(1))
    return compressed(b"".join(out))


def fonts(n=8000, placed=20):
    out = []
    for i in range(n):
        font, text = 2 * i + 1, 2 * i + 2
        name = b"Font%d" % i
        # DefineFont2: one glyph (an empty shape) for "A", 16-bit offsets.
        out.append(tag(48, struct.pack("<HBBB", font, 0, 0, len(name)) + name
                       + struct.pack("<HHH", 1, 4, 6) + b"\x10\x00" + struct.pack("<H", 0x41)))
        # DefineText: one record of that font, one glyph.
        out.append(tag(11, struct.pack("<H", text) + bytes.fromhex("48019000640000") + b"\x08\x08"
                       + b"\x88" + struct.pack("<HH", font, 240) + b"\x01\x00\x00\x00"))
    step = n // placed
    out += [place(1 + k * step, 2 + 2 * k * step) for k in range(placed)]
    return compressed(b"".join(out) + tag(1))


def bitmaps(n=20, side=8192):
    pixels = zlib.compress(bytes(side * side * 4), 9)
    return compressed(b"".join(tag(36, struct.pack("<HBHH", i, 5, side, side) + pixels, long_form=True)
                               for i in range(1, n + 1)) + tag(1))


TIMEOUT = 120  # wall-clock seconds per command

BOMBS = {"depths": depths, "nested": nested, "fonts": fonts, "bitmaps": bitmaps}


def commands(movie, out):
    return {
        "info": ["info", movie],
        "tree": ["tree", movie],
        "code": ["code", movie],
        "model": ["model", movie],
        "svg": ["svg", movie, "--out", out + "/m.svg"],
        "html5": ["html5", movie, "--out", out + "/m.html"],
        "rebuild": ["rebuild", movie, "--out", out + "/r.swf"],
        "fla": ["fla", movie, "--out", out + "/f/m.fla", "--version", "8"],
        "xfl": ["xfl", movie, "--out", out + "/x/m"],
        "export": ["export", movie, "--out", out + "/e"],
        "batch": ["batch", "--out", out + "/b", "--resources", movie],
    }


def measure(binary, folder, names, only):
    print(f"{'bomb':8} {'command':8} {'cpu s':>7} {'peak MB':>8} exit")
    for name in names:
        movie = os.path.join(folder, name + ".swf")
        for command, args in commands(movie, "OUT").items():
            if only and command not in only:
                continue
            with tempfile.TemporaryDirectory() as out, tempfile.TemporaryDirectory() as times:
                args = [a.replace("OUT", out) for a in args]
                os.mkdir(os.path.join(out, "f"))
                report = os.path.join(times, "time.txt")
                # In a session of its own, so that a timeout ends the command
                # and not only the timer around it.
                p = subprocess.Popen(["/usr/bin/time", "-f", "%U %S %M", "-o", report, binary] + args,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
                try:
                    rc = p.wait(timeout=TIMEOUT)
                    with open(report) as f:
                        user, system, peak = f.read().split()[-3:]
                    print(f"{name:8} {command:8} {float(user) + float(system):7.2f} {int(peak) / 1024:8.0f} {rc}",
                          flush=True)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait()
                    print(f"{name:8} {command:8} over {TIMEOUT} s", flush=True)


def main():
    args = sys.argv[1:]
    binary = None
    if "--measure" in args:
        i = args.index("--measure")
        binary = os.path.abspath(args[i + 1])
        del args[i:i + 2]
    only = set()
    if "--only" in args:
        i = args.index("--only")
        only = set(args[i + 1].split(","))
        del args[i:i + 2]
    folder = args[0]
    names = args[1:] or list(BOMBS)
    os.makedirs(folder, exist_ok=True)
    for name in names:
        path = os.path.join(folder, name + ".swf")
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(BOMBS[name]())
    if binary:
        measure(binary, folder, names, only)


if __name__ == "__main__":
    main()
