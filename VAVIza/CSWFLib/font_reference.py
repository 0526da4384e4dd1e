#!/usr/bin/python3
"""Reference values for the font tests, read apart from the C++ code.

  font_reference.py metrics FONT.ttf TEXT PAIRS
      per character of TEXT: "adv CODE ADVANCE" and "pts CODE x,y x,y ..." (the
      on-curve end points of every segment, contour by contour, y downward),
      per two-character item of PAIRS: "kern LEFT RIGHT VALUE"; all scaled by
      1020 / unitsPerEm (fontTools).
  font_reference.py width FONT.ttf TEXT...
      "width PIXELS" of each text at 51 pixels per em (Pillow with Raqm).
  font_reference.py codes MOVIE.swf...
      per DefineFont2/DefineFont3 at the top level: "font PATH OFFSET c1 c2 ..."
      with OFFSET the record's position in the uncompressed file and the raw
      codes of its code table.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Platform", "testsupport"))
from swf_movie import Records, first_record, inflate  # noqa: E402


def metrics(path, text, pairs):
    from fontTools.pens.basePen import decomposeQuadraticSegment
    from fontTools.pens.recordingPen import RecordingPen
    from fontTools.ttLib import TTFont

    font = TTFont(path)
    scale = 1020.0 / font["head"].unitsPerEm
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    kern = font["kern"].kernTables[0].kernTable if "kern" in font else {}
    for ch in text:
        name = cmap.get(ord(ch), ".notdef")
        print("adv %d %d" % (ord(ch), round(font["hmtx"][name][0] * scale)))
        pen = RecordingPen()
        glyphs[name].draw(pen)
        pts = []
        contour = []

        def close():
            # FreeType's decomposition ends every contour at its start.
            if contour and contour[-1] != contour[0]:
                contour.append(contour[0])
            pts.extend(contour)
            contour.clear()

        for op, args in pen.value:
            if op == "moveTo":
                close()
                contour.append(args[0])
            elif op == "lineTo":
                contour.append(args[0])
            elif op == "qCurveTo":
                for _, end in decomposeQuadraticSegment(args):
                    contour.append(end)
            elif op in ("closePath", "endPath"):
                close()
        close()
        print("pts %d %s" % (ord(ch), " ".join("%d,%d" % (round(x * scale), round(-y * scale)) for x, y in pts)))
    for pair in pairs:
        left, right = cmap.get(ord(pair[0])), cmap.get(ord(pair[1]))
        print("kern %d %d %d" % (ord(pair[0]), ord(pair[1]), round(kern.get((left, right), 0) * scale)))


def widths(path, texts):
    from PIL import ImageFont

    # Raqm applies the face's kerning; ligatures stay off, as the model
    # measures character by character.
    font = ImageFont.truetype(path, 51, layout_engine=ImageFont.Layout.RAQM)
    for t in texts:
        print("width %d" % round(font.getlength(t, features=["-liga"])))


def movie_bytes(path):
    # A damaged or cut-short stream raises.
    with open(path, "rb") as f:
        return inflate(f.read(), whole=True) or b""


def codes(paths):
    for path in paths:
        data = movie_bytes(path)
        if len(data) < 9:
            continue
        for record in Records(data, first_record(data)):
            start, code, body = record.start, record.code, record.body
            if code not in (48, 75):
                continue
            flags = data[body + 2]
            wide_offsets, wide_codes = flags & 0x08, flags & 0x04
            name_len = data[body + 4]
            p = body + 5 + name_len
            n = struct.unpack_from("<H", data, p)[0]
            p += 2
            table = p
            osz = 4 if wide_offsets else 2
            code_offset = struct.unpack_from("<I" if wide_offsets else "<H", data, table + n * osz)[0] if n else 0
            q = table + code_offset
            values = []
            for i in range(n):
                values.append(struct.unpack_from("<H", data, q + 2 * i)[0] if wide_codes else data[q + i])
            print("font %s %d %s" % (path, start, " ".join(str(v) for v in values)))


def main():
    mode = sys.argv[1]
    if mode == "metrics":
        metrics(sys.argv[2], sys.argv[3], sys.argv[4].split())
    elif mode == "width":
        widths(sys.argv[2], sys.argv[3:])
    elif mode == "codes":
        codes(sys.argv[2:])


main()
