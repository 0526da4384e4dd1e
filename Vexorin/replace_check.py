#!/usr/bin/python3
"""Checks a movie written by `vexorin replace MOVIE --out OUT` without --set
against its source, with a tag walker of its own: OUT is an uncompressed
movie of the source's version, frame rectangle and rate whose frame count is
its ShowFrame count, and it holds the source's records (codes and bodies, the
records of sprites compared inside) up to the End record.

    replace_check.py MOVIE OUT
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Platform', 'testsupport'))
from swf_movie import inflate, tag_bodies  # noqa: E402

SPRITE, SHOW_FRAME = 39, 1
MAX_DEPTH = 40


def movie_bytes(path):
    """(the movie's bytes up to its declared length, uncompressed, and the
    file's bytes)."""
    with open(path, 'rb') as f:
        raw = f.read()
    if len(raw) < 8 or raw[1:3] != b'WS' or raw[0:1] not in (b'F', b'C'):
        raise SystemExit('%s: not an FWS or CWS movie' % path)
    return inflate(raw, bounded=True), raw


def header(data):
    """Version, the four rectangle values as stored, the rate bytes, the frame
    count and the offset of the first record."""
    bits = ''.join(format(b, '08b') for b in data[8:8 + 17])
    n = int(bits[:5], 2)
    values = []
    for i in range(4):
        field = bits[5 + i * n:5 + (i + 1) * n]
        v = int(field, 2) if field else 0
        if n and v >> (n - 1):
            v -= 1 << n
        values.append(v)
    pos = 8 + (5 + 4 * n + 7) // 8
    return data[3], values, data[pos:pos + 2], int.from_bytes(data[pos + 2:pos + 4], 'little'), pos + 4


def compare(a, b, where, depth=0):
    if len(a) != len(b):
        return '%s: %d records in the source, %d written' % (where, len(a), len(b))
    for i, ((ca, ba), (cb, bb)) in enumerate(zip(a, b)):
        if ca != cb:
            return '%s record %d: code %d became %d' % (where, i, ca, cb)
        if ba == bb:
            continue
        if ca != SPRITE or depth >= MAX_DEPTH or len(ba) < 4 or ba[:2] != bb[:2]:
            return '%s record %d (code %d): body differs' % (where, i, ca)
        inner = compare(tag_bodies(ba, 4, len(ba)), tag_bodies(bb, 4, len(bb)),
                        '%s sprite %d' % (where, int.from_bytes(ba[:2], 'little')), depth + 1)
        if inner:
            return inner
    return None


def main():
    source, _ = movie_bytes(sys.argv[1])
    written, raw = movie_bytes(sys.argv[2])
    problems = []
    if raw[0:3] != b'FWS':
        problems.append('not written uncompressed')
    if int.from_bytes(raw[4:8], 'little') != len(raw):
        problems.append('length field %d, file %d bytes' % (int.from_bytes(raw[4:8], 'little'), len(raw)))
    sv, srect, srate, _, spos = header(source)
    wv, wrect, wrate, wframes, wpos = header(written)
    if (sv, srect, srate) != (wv, wrect, wrate):
        problems.append('header (version, rectangle, rate) %r became %r' % ((sv, srect, srate), (wv, wrect, wrate)))
    mine = tag_bodies(written, wpos, len(written))
    shows = sum(1 for code, _ in mine if code == SHOW_FRAME)
    if wframes != shows % 65536:
        problems.append('frame count %d, %d ShowFrame records' % (wframes, shows))
    diff = compare(tag_bodies(source, spos, len(source)), mine, 'main timeline')
    if diff:
        problems.append(diff)
    for p in problems:
        print('%s: %s' % (sys.argv[1], p))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
