#!/usr/bin/python3
"""Tests of the movie reader the Python checks share."""
import lzma
import os
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import swf_movie  # noqa: E402
from swf_movie import Bits, OutOfData, Records, inflate  # noqa: E402

FIXTURES = os.environ.get('VEX_FIXTURES_DIR') or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'shared', 'fixtures')


def record(code, body, long_form=False):
    if long_form or len(body) >= 0x3F:
        return ((code << 6) | 0x3F).to_bytes(2, 'little') + len(body).to_bytes(4, 'little') + body
    return ((code << 6) | len(body)).to_bytes(2, 'little') + body


# A rectangle of 1-bit values (two bytes), rate 12, one frame; then
# SetBackgroundColor, ShowFrame (long form) and End.
TAGS = record(9, b'\x01\x02\x03') + record(1, b'', True) + record(0, b'')
BODY = b'\x08\x00' + b'\x00\x0c\x01\x00' + TAGS


def fws(body=BODY, version=8):
    return b'FWS' + bytes([version]) + (8 + len(body)).to_bytes(4, 'little') + body


def cws(body=BODY):
    return b'CWS\x08' + (8 + len(body)).to_bytes(4, 'little') + zlib.compress(body)


def zws(body=BODY):
    filters = [{'id': lzma.FILTER_LZMA1, 'dict_size': 1 << 16}]
    stream = lzma.compress(body, format=lzma.FORMAT_RAW, filters=filters)
    props = lzma._encode_filter_properties(filters[0])
    return b'ZWS\x0d' + (8 + len(body)).to_bytes(4, 'little') + len(stream).to_bytes(4, 'little') + props + stream


class InflateTest(unittest.TestCase):
    def test_signatures(self):
        for name, raw in (('FWS', fws()), ('CWS', cws()), ('ZWS', zws())):
            with self.subTest(name):
                self.assertEqual(inflate(raw)[8:], BODY)
        self.assertIsNone(inflate(b'GIF89a\0\0\0\0'))

    def test_bounded_keeps_the_declared_length(self):
        declared = 8 + 6  # the rectangle, rate and frame count
        for raw in (fws(), cws(), zws()):
            short = raw[:4] + declared.to_bytes(4, 'little') + raw[8:]
            with self.subTest(raw[:3]):
                self.assertEqual(inflate(short, bounded=True)[8:], BODY[:6])
                self.assertEqual(inflate(short)[8:], BODY)

    def test_a_stream_cut_short(self):
        body = bytes(range(256)) * 4
        raw = cws(body)[:-20]
        self.assertTrue(body.startswith(inflate(raw)[8:]))
        with self.assertRaises(zlib.error):
            inflate(raw, whole=True)
        self.assertEqual(swf_movie.movie_bytes(os.devnull), b'')

    def test_damaged_streams_raise(self):
        with self.assertRaises(zlib.error):
            inflate(b'CWS\x08\x20\0\0\0not zlib')
        with self.assertRaises(lzma.LZMAError):
            inflate(b'ZWS\x0d\x20\0\0\0\x05\0\0\0\xff\0\0\0\0abc')


class BitsTest(unittest.TestCase):
    def test_reads(self):
        b = Bits(b'\xa5\xf0\x34\x12')
        self.assertEqual((b.get(1), b.get(3), b.signed(4)), (1, 2, 5))
        self.assertEqual(b.signed(4), -1)
        self.assertEqual(b.u16(), 0x1234)  # aligns past the half-read byte

    def test_reads_past_the_end(self):
        # Both kinds of caller catch it: those indexing bytes and those reading a stream.
        for read in (lambda b: b.get(9), lambda b: (b.get(1), b.u8(), b.u8()), lambda b: b.u16()):
            with self.assertRaises(OutOfData) as caught:
                read(Bits(b'\xff', 0))
            self.assertIsInstance(caught.exception, IndexError)
            self.assertIsInstance(caught.exception, EOFError)

    def test_field_skips(self):
        cases = [
            # (skip, bytes, position after)
            (swf_movie.skip_rect, b'\x50' + b'\0' * 6, 6),  # 10-bit values: 45 bits
            (swf_movie.skip_matrix, b'\x00', 1),  # no scale, no rotate, 0-bit translate
            (swf_movie.skip_matrix, b'\xa0\0\0\0', 4),  # 8-bit scale: 1 + 5 + 16 + 1 + 5 bits
            (lambda d, p: swf_movie.skip_cxform(d, p, False), b'\xd0' + b'\0' * 5, 4),  # 4-bit terms: 6 + 24 bits
            (lambda d, p: swf_movie.skip_cxform(d, p, True), b'\xd0' + b'\0' * 5, 5),  # with alpha: 6 + 32 bits
        ]
        for skip, data, after in cases:
            with self.subTest(data=data):
                self.assertEqual(skip(data, 0), after)
        with self.assertRaises(OutOfData):
            swf_movie.skip_matrix(b'\x80', 0)


class RecordsTest(unittest.TestCase):
    def test_walk_to_the_end_record(self):
        data = fws()
        tags = Records(data, swf_movie.first_record(data))
        self.assertEqual([(r.code, r.end - r.body) for r in tags], [(9, 3), (1, 0)])
        self.assertTrue(tags.ended)
        first = next(iter(Records(data, 14)))
        self.assertEqual((first.start, first.body, first.end), (14, 16, 19))

    def test_stops(self):
        cases = [
            # (records, codes walked, ended, cut)
            (record(1, b'') + record(0, b'') + record(1, b''), [1], True, None),
            (record(1, b'') + record(2, b'abc')[:-1], [1], False, 2),  # runs past the end
            (record(1, b'') + record(2, b'', True)[:5], [1], False, None),  # a long length cut short
            (record(1, b'') + record(0, b'abc')[:-1], [1], False, 0),  # an End record cut short
            (record(1, b'') + b'\x00', [1], False, None),
        ]
        for tags, codes, ended, cut in cases:
            with self.subTest(tags=tags):
                walk = Records(tags, 0)
                self.assertEqual([r.code for r in walk], codes)
                self.assertEqual((walk.ended, walk.cut), (ended, cut))

    def test_an_end_bound_inside_the_data(self):
        data = record(39, b'\x01\x00\x01\x00' + record(1, b'') + record(0, b'')) + record(1, b'x')
        sprite = next(iter(Records(data, 0)))
        self.assertEqual(swf_movie.tag_bodies(data, sprite.body + 4, sprite.end), [(1, b'')])
        self.assertEqual(swf_movie.tag_bodies(data, 0, sprite.end - 1), [])

    def test_fixture_movies_walk_alike_compressed_and_not(self):
        # A real movie: its inflated records, written back uncompressed, walk alike.
        path = os.path.join(FIXTURES, 'corpus', 'avm1', 'add_swf4', 'test.swf')
        if not os.path.exists(path):
            self.skipTest('no fixtures')
        data = swf_movie.movie_bytes(path)
        walk = Records(data, swf_movie.first_record(data))
        tags = [(r.code, data[r.body:r.end]) for r in walk]
        self.assertTrue(walk.ended)
        self.assertGreater(len(tags), 1)
        again = cws(data[8:])
        self.assertEqual(swf_movie.tag_bodies(inflate(again), swf_movie.first_record(data)), tags)


if __name__ == '__main__':
    unittest.main()
