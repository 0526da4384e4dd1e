#!/usr/bin/python3
"""Counts, for every DefineButton and DefineButton2 record of SWF movies, the
state placements its button records make and its condition action blocks,
written apart from the C++ reader so the two can be compared.
Prints: FILE OFFSET PLACEMENTS BLOCKS ID,ID,... (offset of the record header;
the ids every record names, '-' when none)."""
import struct
import sys
import zlib


def movie_bytes(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:3] == b'CWS':
        return data[:8] + zlib.decompress(data[8:])
    if data[:3] == b'FWS':
        return data
    return None


def skip_matrix(d, pos):
    """Byte position after a MATRIX starting at pos."""
    bit = pos * 8

    def take(n):
        nonlocal bit
        v = 0
        for _ in range(n):
            v = (v << 1) | ((d[bit >> 3] >> (7 - (bit & 7))) & 1)
            bit += 1
        return v
    for _ in range(2):
        if take(1):
            take(2 * take(5))
    take(2 * take(5))
    return (bit + 7) >> 3


def skip_cxform_alpha(d, pos):
    bit = pos * 8
    first = d[pos]
    has_add, has_mult, n = first >> 7, (first >> 6) & 1, (first >> 2) & 15
    bits = 6 + n * 4 * (has_add + has_mult)
    return pos + (bits + 7) // 8


def skip_filters(d, pos):
    """Position after a filter list, or None when a filter's layout is unknown."""
    count = d[pos]
    pos += 1
    fixed = {0: 23, 1: 9, 2: 15, 3: 27, 6: 80}
    for _ in range(count):
        fid = d[pos]
        pos += 1
        if fid in fixed:
            pos += fixed[fid]
        elif fid in (4, 7):
            n = d[pos]
            pos += 1 + n * 5 + 19
        elif fid == 5:
            x, y = d[pos], d[pos + 1]
            pos += 2 + 8 + x * y * 4 + 5
        else:
            return None
    return pos


def button(d, body, end, two):
    pos = body + 2
    action_offset = 0
    if two:
        pos += 1
        action_offset = struct.unpack_from('<H', d, pos)[0]
        after_offset = pos + 2
        pos += 2
    placements, ids = 0, []
    whole = True
    while True:
        flags = d[pos]
        pos += 1
        if flags == 0:
            break
        cid, _depth = struct.unpack_from('<HH', d, pos)
        pos = skip_matrix(d, pos + 4)
        if two:
            pos = skip_cxform_alpha(d, pos)
            if flags & 0x10:
                pos = skip_filters(d, pos)
                if pos is None:
                    whole = False
                    break
            if flags & 0x20:
                pos += 1
        if cid:
            ids.append(cid)
            placements += bin(flags & 0x0F).count('1')
    if not two:
        return placements, (1 if whole else 0), ids
    blocks = 0
    if action_offset:
        start = after_offset - 2 + action_offset
        while start < end:
            size, _cond = struct.unpack_from('<HH', d, start)
            if size == 0:
                blocks += 1 if start + 4 < end else 0
                break
            if size < 4 or start + size > end:
                break
            blocks += 1
            start += size
    return placements, blocks, ids


def main():
    for path in sys.argv[1:]:
        d = movie_bytes(path)
        if d is None:
            continue
        nbits = d[8] >> 3
        pos = 8 + (5 + 4 * nbits + 7) // 8 + 4
        while pos + 2 <= len(d):
            header = pos
            code_len = struct.unpack_from('<H', d, pos)[0]
            pos += 2
            code, length = code_len >> 6, code_len & 63
            if length == 63:
                if pos + 4 > len(d):
                    break
                length = struct.unpack_from('<I', d, pos)[0]
                pos += 4
            if code == 0 or pos + length > len(d):
                break
            if code in (7, 34):
                p, b, ids = button(d, pos, pos + length, code == 34)
                print(path, header, p, b, ','.join(map(str, ids)) or '-')
            pos += length


main()
