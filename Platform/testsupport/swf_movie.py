"""Reads SWF movies for the Python checks, apart from the C++ reader: the
uncompressed bytes of a movie file, a bit reader, the skipping of RECT,
MATRIX and CXFORM fields, and the walk over tag records. Also writes the
small movies some checks build: tag records, rectangles, movie files.

The checks put this folder on sys.path relative to their own file and
import what they use.
"""
import lzma
import zlib
from typing import NamedTuple

END = 0


class OutOfData(IndexError, EOFError):
    """A read past the end of the data. It is an IndexError, as a byte read
    past the end is, and an EOFError for the checks that catch that."""


def inflate(raw, bounded=False, whole=False):
    """The uncompressed bytes of a movie file's bytes (FWS as they are, CWS
    and ZWS inflated), or None for another signature. With bounded, no more
    than the length the header declares is kept, so a stream that inflates
    to far more is not inflated whole. With whole, a zlib stream cut short is
    an error rather than what it holds. A damaged stream raises zlib.error or
    lzma.LZMAError."""
    signature = raw[:3]
    declared = int.from_bytes(raw[4:8], 'little')
    if signature == b'FWS':
        return raw[:min(declared, len(raw))] if bounded else raw
    if signature == b'CWS':
        if whole:
            return raw[:8] + zlib.decompress(raw[8:])
        # A limit of 0 is none: a declared length of 8 or less bounds nothing.
        return raw[:8] + zlib.decompressobj().decompress(raw[8:], max(declared - 8, 0) if bounded else 0)
    if signature == b'ZWS':
        # After the header: the compressed length (4 bytes), then the 5 bytes
        # of LZMA properties and the raw stream.
        props = lzma._decode_filter_properties(lzma.FILTER_LZMA1, raw[12:17])
        stream = lzma.LZMADecompressor(lzma.FORMAT_RAW, filters=[props])
        return raw[:8] + stream.decompress(raw[17:], declared - 8 if bounded and declared > 8 else -1)
    return None


def movie_bytes(path):
    """The uncompressed bytes of a movie file; empty for a file that is no
    movie or whose stream does not inflate."""
    with open(path, 'rb') as f:
        raw = f.read()
    try:
        return inflate(raw) or b''
    except (zlib.error, lzma.LZMAError):
        return b''


class Bits:
    """Reads data from pos, most significant bit first. The byte reads align
    to the next whole byte first."""

    def __init__(self, data, pos=0):
        self.data, self.pos, self.bit = data, pos, 0

    def get(self, n):
        v = 0
        for _ in range(n):
            if self.pos >= len(self.data):
                raise OutOfData('bit read past the end')
            v = (v << 1) | ((self.data[self.pos] >> (7 - self.bit)) & 1)
            self.bit += 1
            if self.bit == 8:
                self.bit, self.pos = 0, self.pos + 1
        return v

    def signed(self, n):
        v = self.get(n)
        return v - (1 << n) if n and v >> (n - 1) else v

    def align(self):
        if self.bit:
            self.bit, self.pos = 0, self.pos + 1

    def u8(self):
        self.align()
        if self.pos >= len(self.data):
            raise OutOfData('byte read past the end')
        self.pos += 1
        return self.data[self.pos - 1]

    def u16(self):
        return self.u8() | (self.u8() << 8)

    def rect(self):
        self.align()
        self.pos = skip_rect(self.data, self.pos)

    def matrix(self):
        self.align()
        self.pos = skip_matrix(self.data, self.pos)


def skip_rect(data, p):
    """The position after a RECT at p; only its first byte is read."""
    n = data[p] >> 3
    return p + (5 + 4 * n + 7) // 8


def skip_matrix(data, p):
    """The position after a MATRIX at p."""
    b = Bits(data, p)
    for _ in range(2):  # scale, rotate
        if b.get(1):
            b.get(2 * b.get(5))
    b.get(2 * b.get(5))  # translate
    b.align()
    return b.pos


def skip_cxform(data, p, alpha):
    """The position after a CXFORM (or a CXFORMWITHALPHA) at p."""
    b = Bits(data, p)
    add, mult = b.get(1), b.get(1)
    n = b.get(4)
    b.get(n * (4 if alpha else 3) * (add + mult))
    b.align()
    return b.pos


def first_record(data):
    """The position of the first tag record of an uncompressed movie: after
    the header, the frame rectangle, the rate and the frame count."""
    return skip_rect(data, 8) + 4


class Record(NamedTuple):
    code: int
    start: int  # the record header
    body: int
    end: int


class Records:
    """The tag records of data from pos up to end (the data's end when None):
    they stop at an End record or at a record that runs past end. After the
    walk, ended tells whether an End record stopped it, and cut is the code
    of a record whose body runs past end (None when none did)."""

    def __init__(self, data, pos, end=None):
        self.data, self.pos = data, pos
        self.end = len(data) if end is None else end
        self.ended, self.cut = False, None

    def __iter__(self):
        data, pos, end = self.data, self.pos, self.end
        while pos + 2 <= end:
            word = int.from_bytes(data[pos:pos + 2], 'little')
            code, length, body = word >> 6, word & 0x3F, pos + 2
            if length == 0x3F:
                if pos + 6 > end:
                    return
                length, body = int.from_bytes(data[pos + 2:pos + 6], 'little'), pos + 6
            if body + length > end:
                self.cut = code
                return
            if code == END:
                self.ended = True
                return
            yield Record(code, pos, body, body + length)
            pos = body + length


def tag_bodies(data, pos, end=None):
    """(code, body bytes) of the records Records walks."""
    return [(r.code, data[r.body:r.end]) for r in Records(data, pos, end)]


def record(code, body=b'', long_form=False):
    """A tag record: the short header for a body under 63 bytes (unless
    long_form), else the long one."""
    if long_form or len(body) >= 0x3F:
        return ((code << 6) | 0x3F).to_bytes(2, 'little') + len(body).to_bytes(4, 'little') + body
    return ((code << 6) | len(body)).to_bytes(2, 'little') + body


def rect(*values):
    """A RECT of non-negative values (xmin, xmax, ymin, ymax) in the fewest
    bits that hold them all."""
    bits = max(v.bit_length() for v in values) + 1
    stream = format(bits, '05b') + ''.join(format(v, '0%db' % bits) for v in values)
    stream += '0' * (-len(stream) % 8)
    return bytes(int(stream[i:i + 8], 2) for i in range(0, len(stream), 8))


def movie_file(tags, frames=1, version=10, frame=b'\x00', rate=12):
    """An uncompressed movie file of the tag records `tags`, its End record
    added; `frame` is its RECT (by default one of 0-bit fields)."""
    body = frame + (rate << 8).to_bytes(2, 'little') + frames.to_bytes(2, 'little') + tags + record(END)
    return b'FWS' + bytes([version]) + (8 + len(body)).to_bytes(4, 'little') + body
