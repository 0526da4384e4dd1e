#!/usr/bin/python3
"""Reads the DefineFont2 and DefineFont3 records of movies apart from the C++
code, for the font record tests.

    font_records.py MOVIE.swf...

One line per font record of the main timeline:
    "font OFFSET ok GLYPHS KERNINGS c1 c2 ..." or "font OFFSET bad"
with OFFSET the record's position in the uncompressed file; a font is bad when
its glyph count, offsets or tables reach past its body.
"""
import sys
import zlib


def movie(path):
    raw = open(path, 'rb').read()
    if raw[:3] == b'CWS':
        declared = int.from_bytes(raw[4:8], 'little')
        return raw[:8] + zlib.decompressobj().decompress(raw[8:], max(declared - 8, 0))
    return raw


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
            if p >= len(body):
                raise IndexError
            n = body[p] >> 3
            p += (5 + 4 * n + 7) // 8
        count = u16(body, p)
        kernings = count if count < 0x8000 else 0
    return glyphs, kernings, codes


def main():
    for path in sys.argv[1:]:
        data = movie(path)
        n = data[8] >> 3
        p = 8 + (5 + 4 * n + 7) // 8 + 4
        while p + 2 <= len(data):
            word = u16(data, p)
            code, length, start = word >> 6, word & 0x3F, p + 2
            if length == 0x3F:
                if p + 6 > len(data):
                    break
                length, start = u32(data, p + 2), p + 6
            if code == 0 or start + length > len(data):
                break
            if code in (48, 75):
                try:
                    glyphs, kernings, codes = font(data[start:start + length])
                    print('font %d ok %d %d %s' % (p, glyphs, kernings, ' '.join(map(str, codes))))
                except IndexError:
                    print('font %d bad' % p)
            p = start + length


if __name__ == '__main__':
    main()
