#!/usr/bin/python3
"""Texts of movies decoded apart from the model, for the text tests.

Usage: text_reference.py MOVIE...
Prints "movie PATH" for each movie, then per top-level text tag:
  "static OFFSET VERSION c1 c2 ..."  the character codes of a DefineText/2:
      glyph indices through the code table of the font of their record
      (DefineFont2/3, or DefineFontInfo/2 of a DefineFont); an index outside
      the table is printed as the index itself
  "edit OFFSET VERSION c1 c2 ..."    the initial text of a DefineEditText
      without the HTML flag, decoded as UTF-8 (SWF 6 and later only)
OFFSET is that of the tag record header in the uncompressed movie.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Platform", "testsupport"))
# Bits, movie_bytes, skip_rect and skip_matrix are imported from here by other checks too.
from swf_movie import Bits, Records, first_record, movie_bytes, skip_matrix, skip_rect  # noqa: E402,F401


def font23_codes(data, body, end):
    flags = data[body + 2]
    wide_offsets, wide_codes = flags & 0x08, flags & 0x04
    name_len = data[body + 4]
    p = body + 5 + name_len
    n = struct.unpack_from("<H", data, p)[0]
    p += 2
    if n == 0:
        return []
    osz = 4 if wide_offsets else 2
    code_offset = struct.unpack_from("<I" if wide_offsets else "<H", data, p + n * osz)[0]
    q = p + code_offset
    return [struct.unpack_from("<H", data, q + 2 * i)[0] if wide_codes else data[q + i] for i in range(n)]


def info_codes(data, body, end, info2):
    name_len = data[body + 2]
    p = body + 3 + name_len
    flags = data[p]
    p += 1
    if info2:
        p += 1
    wide = flags & 0x01
    codes = []
    while p + (2 if wide else 1) <= end:
        codes.append(struct.unpack_from("<H", data, p)[0] if wide else data[p])
        p += 2 if wide else 1
    return codes


def static_codes(data, body, end, code, fonts):
    p = skip_rect(data, body + 2)
    p = skip_matrix(data, p)
    gbits, abits = data[p], data[p + 1]
    p += 2
    table = []
    out = []
    while p < end and data[p] != 0:
        flags = data[p]
        p += 1
        if flags & 0x08:
            table = fonts.get(struct.unpack_from("<H", data, p)[0], [])
            p += 2
        if flags & 0x04:
            p += 4 if code == 33 else 3
        if flags & 0x01:
            p += 2
        if flags & 0x02:
            p += 2
        if flags & 0x08:
            p += 2
        count = data[p]
        p += 1
        b = Bits(data, p)
        for _ in range(count):
            index = b.get(gbits)
            b.get(abits)
            out.append(table[index] if index < len(table) else index & 0xFFFF)
        b.align()
        p = b.pos
    return out


def edit_text(data, body, end):
    p = skip_rect(data, body + 2)
    flags = struct.unpack_from("<H", data, p)[0]
    p += 2
    if flags & 0x0200 or not flags & 0x0080:
        return None
    if flags & 0x0001:
        p += 2
    if flags & 0x8000:
        p = data.index(b"\0", p) + 1
    if flags & 0x0001 or flags & 0x8000:
        p += 2
    if flags & 0x0004:
        p += 4
    if flags & 0x0002:
        p += 2
    if flags & 0x2000:
        p += 9
    p = data.index(b"\0", p, end) + 1  # variable name
    q = data.index(b"\0", p, end)
    return data[p:q].decode("utf-8")


def main():
    for path in sys.argv[1:]:
        data = movie_bytes(path)
        if len(data) < 9:
            continue
        version = data[3]
        print("movie %s" % path)
        fonts = {}
        for record in Records(data, first_record(data)):
            start, code, body, end = record.start, record.code, record.body, record.end
            try:
                if code in (48, 75):
                    fonts[struct.unpack_from("<H", data, body)[0]] = font23_codes(data, body, end)
                elif code in (13, 62):
                    fonts[struct.unpack_from("<H", data, body)[0]] = info_codes(data, body, end, code == 62)
                elif code in (11, 33):
                    codes = static_codes(data, body, end, code, fonts)
                    print("static %d %d %s" % (start, version, " ".join(str(c) for c in codes)))
                elif code == 37 and version >= 6:
                    text = edit_text(data, body, end)
                    if text is not None:
                        units = text.encode("utf-32-le")
                        cps = struct.unpack("<%dI" % (len(units) // 4), units)
                        print("edit %d %d %s" % (start, version, " ".join(str(c) for c in cps)))
            except (EOFError, IndexError, ValueError, struct.error, UnicodeDecodeError):
                pass


if __name__ == "__main__":
    main()
