#!/usr/bin/python3
"""Reads the DefineFont2 and DefineFont3 records of movies apart from the C++
code, for the font record tests.

    font_records.py MOVIE.swf...

One line per font record of the main timeline:
    "font OFFSET ok GLYPHS KERNINGS c1 c2 ..." or "font OFFSET bad"
with OFFSET the record's position in the uncompressed file; a font is bad when
its glyph count, offsets or tables reach past its body.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'Platform', 'testsupport'))
from swf_movie import Records, first_record, inflate, skip_rect  # noqa: E402


def movie(path):
    with open(path, 'rb') as f:
        raw = f.read()
    # Inflated no further than the declared length; other files are read as they are.
    return inflate(raw, bounded=True) if raw[:3] == b'CWS' else raw


def u16(b, p):
    if p + 2 > len(b):
        raise IndexError
    return int.from_bytes(b[p:p + 2], 'little')


def u32(b, p):
    if p + 4 > len(b):
        raise IndexError
    return int.from_bytes(b[p:p + 4], 'little')


def font(body):
    flags = body[2]
    p = 5 + body[4]
    glyphs = u16(body, p)
    p += 2
    wide_offsets, wide_codes, layout = flags & 0x08, flags & 0x04, flags & 0x80
    size = 4 if wide_offsets else 2
    read = u32 if wide_offsets else u16
    table = p
    if glyphs == 0 and p == len(body) and not layout:
        return 0, 0, []
    if table + (glyphs + 1) * size > len(body):
        raise IndexError
    for i in range(glyphs):
        if read(body, table + i * size) > len(body) - table:
            raise IndexError
    code_offset = read(body, table + glyphs * size)
    p = table + (glyphs + 1) * size
    codes = []
    if glyphs:
        p = table + code_offset
        for _ in range(glyphs):
            codes.append(u16(body, p) if wide_codes else body[p])
            p += 2 if wide_codes else 1
        if p > len(body):
            raise IndexError
    kernings = 0
    if layout:
        p += 6 + 2 * glyphs  # ascent, descent, leading, advances
        for _ in range(glyphs):  # bounds, each byte-aligned
            p = skip_rect(body, p)
        count = u16(body, p)
        kernings = count if count < 0x8000 else 0
    return glyphs, kernings, codes


def main():
    for path in sys.argv[1:]:
        data = movie(path)
        for record in Records(data, first_record(data)):
            p, code, start, end = record.start, record.code, record.body, record.end
            if code in (48, 75):
                try:
                    glyphs, kernings, codes = font(data[start:end])
                    print('font %d ok %d %d %s' % (p, glyphs, kernings, ' '.join(map(str, codes))))
                except IndexError:
                    print('font %d bad' % p)


if __name__ == '__main__':
    main()
