#!/usr/bin/python3
"""Damaged copies of a share of the fixture movies, for the sweep of damaged
movies: each chosen movie, uncompressed (so the damage reaches the tags and
not only the zlib stream), gives WORK/<n>/test.swf with one byte in 500
overwritten and WORK/<n+1>/test.swf cut at a random place with three bits
flipped. The choice and the damage depend on the movie's path only, so a run
is the same each time.

  movie_variants.py FIXTURES WORK [SHARE]   SHARE: one movie in SHARE (2)
"""
import os
import random
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Platform', 'testsupport'))
from swf_movie import movie_bytes  # noqa: E402


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    fixtures, work = sys.argv[1], sys.argv[2]
    share = int(sys.argv[3]) if len(sys.argv) == 4 else 2
    movies = []
    for base, _, files in os.walk(fixtures):
        movies += [os.path.join(base, f) for f in files if f.lower().endswith('.swf')]
    made = 0
    for movie in sorted(movies):
        name = os.path.relpath(movie, fixtures)
        if zlib.crc32(name.encode()) % share:
            continue
        data = movie_bytes(movie)
        if len(data) < 40:
            continue
        data = b'FWS' + data[3:]
        rng = random.Random(name)
        overwritten = bytearray(data)
        for _ in range(max(1, len(data) // 500)):
            overwritten[rng.randrange(20, len(data))] = rng.randrange(256)
        cut = bytearray(data[:rng.randrange(21, len(data))])
        for _ in range(3):
            cut[rng.randrange(20, len(cut))] ^= 1 << rng.randrange(8)
        for variant in (overwritten, cut):
            folder = os.path.join(work, str(made))
            os.makedirs(folder)
            with open(os.path.join(folder, 'test.swf'), 'wb') as f:
                f.write(bytes(variant))
            made += 1
    print('%d damaged movies from %s' % (made, fixtures))
    return 0 if made else 1


if __name__ == '__main__':
    sys.exit(main())
