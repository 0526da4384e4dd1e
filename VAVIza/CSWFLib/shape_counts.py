#!/usr/bin/python3
"""Counts the styles and records of every DefineShape record of SWF movies,
written apart from the C++ parser so the two can be compared.
Prints: FILE OFFSET FILLS LINES RECORDS (offset of the record header)."""
import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'Platform', 'testsupport'))
from swf_movie import Bits, Records, first_record, inflate  # noqa: E402


def fill(b, version):
    t = b.u8()
    rgb = 4 if version >= 3 else 3
    if t in (0x10, 0x12, 0x13):
        b.matrix()
        for _ in range(b.u8() & 15):
            b.u8()
            b.pos += rgb
        if t == 0x13:
            b.u16()
    elif t & 0x40:
        b.u16()
        b.matrix()
    else:
        b.pos += rgb


def styles(b, version):
    def count():
        n = b.u8()
        return b.u16() if n == 0xFF else n
    fills = count()
    for _ in range(fills):
        fill(b, version)
    lines = count()
    for _ in range(lines):
        b.u16()
        if version == 4:
            f1, _f2 = b.u8(), b.u8()
            if (f1 >> 4) & 3 == 2:
                b.u16()
            if f1 & 8:
                fill(b, version)
            else:
                b.pos += 4
        else:
            b.pos += 4 if version == 3 else 3
    return fills, lines


def shape(data, body, version, segments=None):
    """Counts of one shape; with a list, appends its edges in twips:
    ('L', start, end) and ('Q', start, control, end)."""
    b = Bits(data, body)
    b.u16()
    b.rect()
    if version == 4:
        b.rect()
        b.u8()
    fills, lines = styles(b, version)
    b.align()
    fb, lb = b.get(4), b.get(4)
    records = 0
    x = y = 0
    while True:
        if b.get(1):
            straight = b.get(1)
            n = b.get(4) + 2
            if not straight:
                cx, cy = x + b.signed(n), y + b.signed(n)
                ax, ay = cx + b.signed(n), cy + b.signed(n)
                edge = ('Q', (x, y), (cx, cy), (ax, ay))
            elif b.get(1):
                ax, ay = x + b.signed(n), y + b.signed(n)
                edge = ('L', (x, y), (ax, ay))
            else:
                vertical = b.get(1)
                d = b.signed(n)
                ax, ay = (x, y + d) if vertical else (x + d, y)
                edge = ('L', (x, y), (ax, ay))
            if segments is not None:
                segments.append(edge)
            x, y = ax, ay
        else:
            flags = b.get(5)
            if not flags:
                return fills, lines, records
            if flags & 1:
                n = b.get(5)
                x, y = b.signed(n), b.signed(n)
            if flags & 2:
                b.get(fb)
            if flags & 4:
                b.get(fb)
            if flags & 8:
                b.get(lb)
            if flags & 16:
                styles(b, version)
                b.align()
                fb, lb = b.get(4), b.get(4)
        records += 1


VERSIONS = {2: 1, 22: 2, 32: 3, 83: 4}


def shape_tags(path):
    """(offset, tag bytes up to the record's end, body offset, version) of
    every DefineShape record of a movie file."""
    with open(path, 'rb') as f:
        raw = f.read()
    if raw[:3] not in (b'CWS', b'FWS'):
        return
    try:
        data = inflate(raw)
    except zlib.error:
        return
    for r in Records(data, first_record(data)):
        if r.code in VERSIONS:
            yield r.start, data[:r.end], r.body, VERSIONS[r.code]


if __name__ == '__main__':
    for path in sys.argv[1:]:
        for pos, data, body, version in shape_tags(path):
            try:
                print(path, pos, *shape(data, body, version))
            except IndexError:
                pass
