#!/usr/bin/python3
"""Damaged copies of a share of the fixture movies, for the sweep of damaged
movies: each chosen movie, uncompressed (so the damage reaches the tags and
not only the zlib stream), gives WORK/<n>/test.swf with one byte in 500
overwritten and WORK/<n+1>/test.swf cut at a random place with three bits
flipped. The choice and the damage depend on the movie's path only, so a run
is the same each time. Besides, WORK/shaped-<name>/test.swf are small movies
whose characters refer to one another in ways no tool writes: a sprite that
places itself, two that place each other, a reference to a later sprite, a
button that shows itself, a chain of 300 nested sprites and a ring of 300.

  movie_variants.py FIXTURES WORK [SHARE]   SHARE: one movie in SHARE (2)
"""
import os
import random
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Platform', 'testsupport'))
from swf_movie import movie_bytes, movie_file, record, rect  # noqa: E402


def movie(tags, frames=1):
    return movie_file(b''.join(tags), frames, frame=rect(0, 11000, 0, 8000))


def place(depth, character):
    return record(26, bytes([0x02]) + struct.pack('<HH', depth, character))


SHOW = record(1)


def sprite(character, placed):
    return record(39, struct.pack('<HH', character, 1) + place(1, placed) + SHOW + record(0))


def shaped_movies():
    """(name, bytes) of the movies whose characters refer to one another."""
    square = record(2, struct.pack('<H', 5) + rect(0, 100, 0, 100) + bytes([0, 0, 0]))
    # A button record: all four states, character 3 at depth 1, an empty
    # matrix and colour transform.
    button = record(34, struct.pack('<HBH', 3, 0, 0) + bytes([0x0F]) + struct.pack('<HH', 3, 1) + bytes([0, 0, 0]))
    return [
        ('self-sprite', movie([sprite(1, 1), place(1, 1), SHOW])),
        ('mutual-sprites', movie([sprite(1, 2), sprite(2, 1), place(1, 1), SHOW])),
        ('later-sprite', movie([sprite(1, 2), place(1, 1), SHOW, sprite(2, 1), SHOW], frames=2)),
        ('self-button', movie([button, place(1, 3), SHOW])),
        ('sprite-chain', movie([square] + [sprite(c, c - 1) for c in range(6, 306)] + [place(1, 305), SHOW])),
        ('sprite-ring', movie([sprite(c, 10 + (c - 9) % 300) for c in range(10, 310)] + [place(1, 10), SHOW])),
    ]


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
    for name, data in shaped_movies():
        folder = os.path.join(work, 'shaped-' + name)
        os.makedirs(folder)
        with open(os.path.join(folder, 'test.swf'), 'wb') as f:
            f.write(data)
    print('%d damaged movies from %s, %d shaped ones' % (made, fixtures, len(shaped_movies())))
    return 0 if made else 1  # no fixture movie chosen: the fixtures are missing


if __name__ == '__main__':
    sys.exit(main())
