#!/usr/bin/python3
"""Counts, for every DefineButton and DefineButton2 record of SWF movies, the
state placements its button records make and its condition action blocks,
written apart from the C++ reader so the two can be compared.
Prints: FILE OFFSET PLACEMENTS BLOCKS ID,ID,... (offset of the record header;
the ids every record names, '-' when none)."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'Platform', 'testsupport'))
from swf_movie import Records, first_record, inflate, skip_cxform, skip_matrix  # noqa: E402


def movie_bytes(path):
    """The uncompressed FWS or CWS movie (a stream cut short raises); None
    for an LZMA one."""
    with open(path, 'rb') as f:
        data = f.read()
    return inflate(data, whole=True) if data[:3] in (b'CWS', b'FWS') else None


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
            pos = skip_cxform(d, pos, True)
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
        for record in Records(d, first_record(d)):
            header, code, pos, end = record.start, record.code, record.body, record.end
            if code in (7, 34):
                p, b, ids = button(d, pos, end, code == 34)
                print(path, header, p, b, ','.join(map(str, ids)) or '-')


main()
