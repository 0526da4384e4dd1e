#!/usr/bin/python3
"""Walks SWF movies on its own, for the tests of `vexorin panel`. For each
movie named it prints, after a "movie PATH" line:
  header VERSION FILELENGTH WIDTH HEIGHT RATE FRAMES
  bg R G B                          (the first SetBackgroundColor)
  record CODE ID BODYOFFSET BODYLENGTH [XMIN XMAX YMIN YMAX]
                                    (every top-level record; the bounds of
                                    shapes, morph shapes and texts)
  instance OWNER FRAME DEPTH NAME   (a named character placed anew, shown
                                    when its frame ends; OWNER 0 is the main
                                    timeline, else the sprite's id)
  label OWNER FRAME TEXT            (a FrameLabel, in frames that end)
Offsets are into the uncompressed movie, header included; frames count
from 1. Movies it does not read print "skip"."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Platform", "testsupport"))
from swf_movie import Bits, Records, movie_bytes, skip_cxform  # noqa: E402

SHAPES = {2, 22, 32, 83}
MORPHS = {46, 84}
TEXTS = {11, 33, 37}
# Tags whose body starts with the character id they define.
DEFINES = SHAPES | MORPHS | TEXTS | {6, 7, 10, 14, 20, 21, 34, 35, 36, 39, 48, 60, 75, 87, 90, 91}


def rect_at(data, pos):
    b = Bits(data, pos)
    n = b.get(5)
    return [b.signed(n) for _ in range(4)]


def text(raw):
    end = raw.find(b"\0")
    raw = raw if end < 0 else raw[:end]
    return raw.decode("utf-8", "backslashreplace")


def timeline(data, pos, end, owner, out):
    """Instances and labels of one timeline, printed frame by frame."""
    frame, pending, labels, occupied = 1, {}, [], set()
    for r in Records(data, pos, end):
        body = data[r.body:r.end]
        if r.code == 1:
            for depth in sorted(pending):
                out.append("instance %d %d %d %s" % (owner, frame, depth, pending[depth]))
            for label in labels:
                out.append("label %d %d %s" % (owner, frame, label))
            frame, pending, labels = frame + 1, {}, []
        elif r.code == 43:
            labels.append(text(body))
        elif r.code in (5, 28) and len(body) >= (4 if r.code == 5 else 2):
            depth = int.from_bytes(body[2:4] if r.code == 5 else body[0:2], "little")
            pending.pop(depth, None)
            occupied.discard(depth)
        elif r.code in (26, 70) and len(body) >= 3:
            flags = body[0]
            depth = int.from_bytes(body[(2 if r.code == 70 else 1):(4 if r.code == 70 else 3)], "little")
            # A new character: placed, or replacing the one at a used depth.
            if not flags & 0x02 or (flags & 0x01 and depth not in occupied):
                continue
            occupied.add(depth)
            name = None
            if flags & 0x20:
                try:
                    b = Bits(body, 4 if r.code == 70 else 3)
                    if r.code == 70 and (body[1] & 0x08 or (body[1] & 0x10 and flags & 0x02)):
                        p = body.find(b"\0", b.pos)
                        b.pos = p + 1
                    b.u16()  # character
                    if flags & 0x04:
                        b.matrix()
                    if flags & 0x08:
                        b.pos = skip_cxform(body, b.pos, True)
                    if flags & 0x10:
                        b.u16()
                    name = text(body[b.pos:])
                except IndexError:
                    name = None
            if name:
                pending[depth] = name
            else:
                pending.pop(depth, None)
        elif r.code == 4 and len(body) >= 4:
            depth = int.from_bytes(body[2:4], "little")
            pending.pop(depth, None)
            occupied.add(depth)


def walk(path):
    data = movie_bytes(path)
    out = ["movie " + path]
    if len(data) < 21:
        return out + ["skip"]
    try:
        n = data[8] >> 3
        pos = 8 + (5 + 4 * n + 7) // 8
        r = rect_at(data, 8)
        width, height = math.ceil((r[1] - r[0]) / 20.0), math.ceil((r[3] - r[2]) / 20.0)
        rate = int.from_bytes(data[pos:pos + 2], "little") >> 8
        frames = int.from_bytes(data[pos + 2:pos + 4], "little")
        out.append("header %d %d %d %d %d %d" % (data[3], int.from_bytes(data[4:8], "little"), width, height,
                                                 rate, frames))
        pos += 4
        bg = None
        for rec in Records(data, pos):
            body = data[rec.body:rec.end]
            ident = int.from_bytes(body[:2], "little") if rec.code in DEFINES and len(body) >= 2 else 0
            line = "record %d %d %d %d" % (rec.code, ident, rec.body, rec.end - rec.body)
            if rec.code in SHAPES | MORPHS | TEXTS and len(body) >= 3:
                try:
                    line += " %d %d %d %d" % tuple(rect_at(data, rec.body + 2))
                except IndexError:
                    pass
            out.append(line)
            if rec.code == 9 and bg is None and len(body) >= 3:
                bg = body[:3]
            if rec.code == 39 and len(body) >= 4:
                timeline(data, rec.body + 4, rec.end, ident, out)
        if bg is not None:
            out.append("bg %d %d %d" % tuple(bg))
        timeline(data, pos, len(data), 0, out)
    except IndexError:
        return out + ["skip"]
    return out


def main():
    for path in sys.argv[1:]:
        print("\n".join(walk(path)))


if __name__ == "__main__":
    main()
