#!/usr/bin/python3
"""Pillow and zlib side of the image tests.
  DIR KIND...         makes DIR/KIND (a small test picture, see make) unless it
                      exists, then writes Pillow's RGBA decoding (4 bytes a pixel,
                      top row first) to DIR/KIND.rgba and its alpha to DIR/KIND.alpha
  --inflate FILE...   writes zlib.decompress of each FILE to FILE.plane"""
import os
import struct
import sys
import zlib

from PIL import Image

W, H = 7, 5
# A few colours every decoder agrees on (channels 0 or 255 survive 5-bit coding).
PURE = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0), (255, 255, 0), (0, 255, 255)]


def rgb():
    im = Image.new("RGB", (W, H))
    im.putdata([(x * 40, y * 60, (x * y * 13) % 256) for y in range(H) for x in range(W)])
    return im


def rgba():
    im = Image.new("RGBA", (W, H))
    im.putdata([(x * 40, y * 60, 90, (x * 37 + y * 11) % 256) for y in range(H) for x in range(W)])
    return im


def pure():
    im = Image.new("RGB", (W, H))
    im.putdata([PURE[(x + y) % len(PURE)] for y in range(H) for x in range(W)])
    return im


def bmp16(out):
    stride = (W * 2 + 3) & ~3
    rows = b""
    for y in reversed(range(H)):
        row = b"".join(struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
                       for r, g, b in (PURE[(x + y) % len(PURE)] for x in range(W)))
        rows += row + b"\0" * (stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 16, 0, len(rows), 0, 0, 0, 0)
    with open(out, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + info + rows)


def make(kind, out):
    if kind == "png-palette":
        rgb().quantize(12).save(out, "PNG")
    elif kind == "png-palette-trns":
        im = rgb().quantize(12)
        im.info["transparency"] = bytes([(i * 23) % 256 for i in range(12)])
        im.save(out, "PNG", transparency=im.info["transparency"])
    elif kind == "png-grey":
        rgb().convert("L").save(out, "PNG")
    elif kind == "png-rgba":
        rgba().save(out, "PNG")
    elif kind == "png-rgb":
        rgb().save(out, "PNG")
    elif kind == "bmp-1":
        rgb().convert("1").save(out, "BMP")
    elif kind == "bmp-8":
        rgb().quantize(40).save(out, "BMP")
    elif kind == "bmp-16":
        bmp16(out)
    elif kind == "bmp-24":
        rgb().save(out, "BMP")
    elif kind == "bmp-32":
        im = rgb().convert("RGBA")
        im.save(out, "BMP")
    elif kind == "jpeg":
        rgb().resize((W * 5, H * 5)).save(out, "JPEG", quality=90)
    else:
        raise SystemExit("unknown kind " + kind)


def main():
    if sys.argv[1] == "--inflate":
        for name in sys.argv[2:]:
            with open(name + ".plane", "wb") as f:
                f.write(zlib.decompress(open(name, "rb").read()))
        return
    folder = sys.argv[1]
    for kind in sys.argv[2:]:
        path = os.path.join(folder, kind)
        if not os.path.exists(path):
            make(kind, path)
        try:
            im = Image.open(path).convert("RGBA")
        except Exception as e:  # the caller finds no .rgba file
            print(path, e, file=sys.stderr)
            continue
        with open(path + ".rgba", "wb") as f:
            f.write(im.tobytes())
        with open(path + ".alpha", "wb") as f:
            f.write(im.getchannel("A").tobytes())


main()
