#!/usr/bin/python3
"""Counts the styles and records of every DefineShape record of SWF movies,
written apart from the C++ parser so the two can be compared.
Prints: FILE OFFSET FILLS LINES RECORDS (offset of the record header)."""
import struct
import sys
import zlib


class Bits:
    def __init__(self, data, pos):
        self.d, self.pos, self.bit = data, pos, 0

    def align(self):
        if self.bit:
            self.pos, self.bit = self.pos + 1, 0

    def u(self, n):
        v = 0
        for _ in range(n):
            v = (v << 1) | ((self.d[self.pos] >> (7 - self.bit)) & 1)
            self.bit += 1
            if self.bit == 8:
                self.pos, self.bit = self.pos + 1, 0
        return v

    def s(self, n):
        v = self.u(n)
        return v - (1 << n) if n and v >> (n - 1) else v

    def byte(self):
        self.align()
        self.pos += 1
        return self.d[self.pos - 1]

    def word(self):
        return self.byte() | (self.byte() << 8)

    def rect(self):
        self.align()
        n = self.u(5)
        self.u(4 * n)
        self.align()

    def matrix(self):
        self.align()
        for has_part in (True, True):
            if self.u(1):
                n = self.u(5)
                self.u(2 * n)
        n = self.u(5)
        self.u(2 * n)
        self.align()


def fill(b, version):
    t = b.byte()
    rgb = 4 if version >= 3 else 3
    if t in (0x10, 0x12, 0x13):
        b.matrix()
        for _ in range(b.byte() & 15):
            b.byte()
            b.pos += rgb
        if t == 0x13:
            b.word()
    elif t & 0x40:
        b.word()
        b.matrix()
    else:
        b.pos += rgb


def styles(b, version):
    def count():
        n = b.byte()
        return b.word() if n == 0xFF else n
    fills = count()
    for _ in range(fills):
        fill(b, version)
    lines = count()
    for _ in range(lines):
        b.word()
        if version == 4:
            f1, _f2 = b.byte(), b.byte()
            if (f1 >> 4) & 3 == 2:
                b.word()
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
    b.word()
    b.rect()
    if version == 4:
        b.rect()
        b.byte()
    fills, lines = styles(b, version)
    b.align()
    fb, lb = b.u(4), b.u(4)
    records = 0
    x = y = 0
    while True:
        if b.u(1):
            straight = b.u(1)
            n = b.u(4) + 2
            if not straight:
                cx, cy = x + b.s(n), y + b.s(n)
                ax, ay = cx + b.s(n), cy + b.s(n)
                edge = ('Q', (x, y), (cx, cy), (ax, ay))
            elif b.u(1):
                ax, ay = x + b.s(n), y + b.s(n)
                edge = ('L', (x, y), (ax, ay))
            else:
                vertical = b.u(1)
                d = b.s(n)
                ax, ay = (x, y + d) if vertical else (x + d, y)
                edge = ('L', (x, y), (ax, ay))
            if segments is not None:
                segments.append(edge)
            x, y = ax, ay
        else:
            flags = b.u(5)
            if not flags:
                return fills, lines, records
            if flags & 1:
                n = b.u(5)
                x, y = b.s(n), b.s(n)
            if flags & 2:
                b.u(fb)
            if flags & 4:
                b.u(fb)
            if flags & 8:
                b.u(lb)
            if flags & 16:
                styles(b, version)
                b.align()
                fb, lb = b.u(4), b.u(4)
        records += 1


VERSIONS = {2: 1, 22: 2, 32: 3, 83: 4}


def shape_tags(path):
    """(offset, tag bytes up to the record's end, body offset, version) of
    every DefineShape record of a movie file."""
    data = open(path, 'rb').read()
    if data[:3] == b'CWS':
        try:
            data = data[:8] + zlib.decompressobj().decompress(data[8:])
        except zlib.error:
            return
    elif data[:3] != b'FWS':
        return
    pos = 8 + (5 + 4 * (data[8] >> 3) + 7) // 8 + 4
    while pos + 2 <= len(data):
        head = struct.unpack_from('<H', data, pos)[0]
        code, length, size = head >> 6, head & 63, 2
        if length == 63:
            if pos + 6 > len(data):
                break
            length, size = struct.unpack_from('<I', data, pos + 2)[0], 6
        if code == 0 or pos + size + length > len(data):
            break
        if code in VERSIONS:
            yield pos, data[:pos + size + length], pos + size, VERSIONS[code]
        pos += size + length


if __name__ == '__main__':
    for path in sys.argv[1:]:
        for pos, data, body, version in shape_tags(path):
            try:
                print(path, pos, *shape(data, body, version))
            except IndexError:
                pass
