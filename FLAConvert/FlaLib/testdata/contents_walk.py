#!/usr/bin/python3
"""Walks the Contents stream of a compound authoring document record by record.

  contents_walk.py DOC [DOC ...]
  contents_walk.py --items DOC

For each document: reads its "Contents" stream with olefile, follows the
layout (version head, page records, media records, publish settings, swatch
block, library head, folders, audio settings, fonts, closing block) and
prints "DOC<TAB>version<TAB>end<TAB>size", or "DOC<TAB>error: why" when a
record does not parse or bytes other than zero padding are left over (and
then exits with 1). With --items it prints the library of the one document
instead, a line an item, fields split by tabs: "page NAME ID PARENT",
"media CLASS NAME ID PARENT", "folder NAME ID PARENT" and "font NAME FACE ID
BOLD ITALIC PARENT", where PARENT is the id of the folder that holds it.
"""
import struct
import sys

import olefile

HEADS = {0x0129: (6, 13), 0x0138: (7, 17), 0x013F: (8, 21), 0x0143: (9, 25), 0x0147: (10, 29)}
SCENE_END = bytes.fromhex("0000020001000200")


class Bad(Exception):
    pass


class Reader:
    def __init__(self, data, version=6):
        self.data = data
        self.pos = 0
        self.version = version
        self.items = []

    def take(self, n):
        if self.pos + n > len(self.data):
            raise Bad("short at %d (need %d)" % (self.pos, n))
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def peek(self, n):
        return self.data[self.pos:self.pos + n]

    def expect(self, hexbytes, what):
        want = bytes.fromhex(hexbytes)
        got = self.take(len(want))
        if got != want:
            raise Bad("%s at %d: %s, not %s" % (what, self.pos - len(want), got.hex(), want.hex()))

    def count(self):
        n = self.u8()
        return self.u16() if n == 0xFF else n

    def text(self, wide):
        n = self.count()
        raw = self.take(2 * n if wide else n)
        return raw.decode("utf-16-le", "replace") if wide else raw.decode("latin-1")

    # The short form: from version 7 wide behind FF FE FF; an empty string
    # may also stand as the single byte 00.
    def short(self):
        if self.version >= 7 and self.peek(3) == b"\xff\xfe\xff":
            self.take(3)
            return self.text(True)
        return self.text(False)

    def short_without_head(self):
        return self.text(self.version >= 7)

    def long(self):
        return self.take(self.u16()).decode("latin-1")

    def words(self, n):
        return [self.u32() for _ in range(n)]


def class_header(r, name=None, schema=None):
    r.expect("ffff", "class mark")
    s = r.u16()
    got = r.long()
    if name is not None and got != name:
        raise Bad("class %r at %d, not %r" % (got, r.pos, name))
    if schema is not None and s != schema:
        raise Bad("class %r schema %d, not %d" % (got, s, schema))
    return got


def linkage(r):
    r.u8()
    r.u32()
    r.short()
    r.short()
    if r.version >= 7:
        r.short()
    r.u8()
    r.u32()
    r.short()
    r.short()
    r.take(16)
    r.u32()
    if r.version >= 8:
        r.u8()
        r.short()


def params(r):
    for _ in range(r.u32()):
        r.u8()
        r.short()
        r.u8()
        r.u16()
        n = r.u32()
        r.words(2)
        for _ in range(n):
            r.short()
        r.short()
        r.u8()
        r.take(16)
        if r.version >= 7:
            r.short()
            r.u32()


def page(r):
    v = r.version
    r.u8()
    r.short_without_head()
    name = r.short()
    ident = r.u32()
    r.u8()
    r.short()
    head = r.words(9)
    r.items.append(("page", name, ident, head[4]))
    linkage(r)
    if v >= 7:
        r.u8()
    r.u32()
    r.short()
    r.short()
    r.u8()
    params(r)
    r.words(2)
    linkage(r)
    if v < 7:
        r.u8(); r.u8(); r.short(); r.words(2); r.u8(); r.short(); r.words(4); r.short(); r.u32()
        return
    r.u8(); r.u32(); r.short(); r.words(3)
    r.short(); r.u8(); r.short(); r.words(2)
    r.u8(); r.short(); r.words(2)
    r.u8(); r.short(); r.words(2)
    r.short(); r.u8(); params(r)
    r.u32(); r.short(); r.words(2)
    if v >= 8:
        r.u32()
    if v >= 9:
        r.u32(); r.short(); r.words(2)
    r.short(); r.short(); r.u32(); r.short()
    if v >= 8:
        r.words(5)
    if v >= 9:
        r.words(2); r.u8()
    if v >= 10:
        r.u8(); r.u8()


def ref_follows(r):
    b = r.peek(2)
    return len(b) == 2 and b[1] & 0x80 and b != b"\xff\xff"


def reference(r):
    ref = r.u16()
    if not ref & 0x8000:
        raise Bad("class reference %04x at %d" % (ref, r.pos - 2))


def pages(r):
    if r.peek(2) != b"\xff\xff":
        return 0
    class_header(r, "CDocumentPage", 1)
    n = 0
    while True:
        page(r)
        n += 1
        if r.peek(8) == SCENE_END:
            r.take(8)
            if not ref_follows(r):
                return n
        if not ref_follows(r):
            return n
        reference(r)


def media(r, kind):
    v = r.version
    r.u8(); r.short_without_head(); name = r.short(); ident = r.u16(); r.short()
    r.items.append(("media", kind, name, ident, r.words(9)[4]))
    r.u8(); r.u32(); r.short(); r.short()
    if v >= 7:
        r.short()
    r.u8(); r.u32(); r.short(); r.short(); r.take(16); r.u32()
    if v >= 7:
        r.u8()
    r.u32()
    if kind == "CMediaBits":
        r.take(4); r.u32()
    elif kind == "CMediaSound":
        r.u8(); r.u16(); r.u32(); r.u16(); r.u16(); r.u32(); r.u8(); r.u16(); r.u32()
        if v >= 7:
            r.short()


def media_blocks(r):
    while r.peek(2) == b"\xff\xff":
        kind = class_header(r, None, 1)
        if kind not in ("CMediaBits", "CMediaSound", "CMediaVideoStream"):
            raise Bad("media class %r" % kind)
        while True:
            media(r, kind)
            if not ref_follows(r):
                break
            reference(r)


def publish(r):
    r.u8(); r.u32(); r.u16(); r.u32(); r.u32(); r.u32()
    r.take(37)
    r.u32(); r.u32(); r.u16(); r.u32(); r.u8(); r.u32()
    if r.version >= 7:
        r.short(); r.short(); r.u32()  # one more property; an empty pair reads 00 00
    r.u16()  # the tool's own documents count their properties otherwise
    while r.peek(4) != b"\xff\xff\xff\xff":
        r.short()
        r.short()
    r.expect("ffffffff", "publish end word")
    r.short(); r.short()
    r.expect("010000000000fc00", "publish closing bytes")


def swatches(r):
    class_header(r, "CColorDef", 0)
    for i in range(252):
        if i:
            reference(r)
        r.take(13)
    if r.version >= 10:
        r.expect("01", "version 10 swatch byte")
    r.expect("000700", "gradient count")
    for _ in range(7):
        reference(r)
        r.take(1 + 4 + 2 + 24)
        stops = r.u8()
        if r.version >= 8:
            r.take(8)
        r.take(5 * stops)
        r.take(6)  # the last record's end doubles as the library head's start
    r.pos -= 9
    r.expect("0000ff000000000000000300000001000000", "library head")
    r.take(16)  # zero here; the tool keeps four words of its own
    r.expect("010000000000000000000000010000000000000001000000", "library head end")


def folders(r):
    for _ in range(r.u32()):
        r.u32(); name = r.short(); head = r.words(13); r.u16(); r.words(3)
        r.items.append(("folder", name, head[6], head[3]))


def font(r):
    v = r.version
    r.u8(); name = r.short(); ident = r.u16(); r.u32(); r.u8(); r.u16(); face = r.short_without_head()
    r.u32(); r.u16(); bold = r.u8(); italic = r.u8(); r.words(4); r.u16(); r.u8()
    if v >= 7:
        r.u8()
    if v >= 8:
        r.u8(); r.u16(); r.words(2)
    head = r.words(7); r.u32()
    r.items.append(("font", name, face, ident, bold, italic, head[3]))
    linkage(r)
    if v >= 7:
        r.u8()


def tail(r):
    v = r.version
    r.short(); r.u16(); r.words(2); r.u16(); r.u16(); r.short(); r.short(); r.words(5)
    if v > 6:
        r.words(4); r.u16(); r.words(4); r.short(); r.u32(); r.short(); r.words(2)
    if v > 7:
        r.short(); r.short(); r.words(4)
    if v > 8:
        r.u8(); r.words(3); r.short()
    if v >= 10:
        r.u8(); r.u32(); r.take(5); r.u16(); r.take(2); r.u16(); r.u32()


def walk(data):
    r = Reader(data)
    head = r.u16()
    if head not in HEADS:
        raise Bad("version head %04x" % head)
    r.version, zeros = HEADS[head]
    r.expect("00" * zeros, "version head")
    pages(r)
    r.expect("0000", "end of pages")
    r.u16()
    media_blocks(r)
    r.expect("0000", "end of media")
    r.u16()
    publish(r)
    swatches(r)
    folders(r)
    r.expect("0000", "after folders")
    if r.version >= 7:
        r.expect("0100", "audio settings")
        r.short()
        class_header(r, "CQTAudioSettings", 1)
        r.u32()
    r.expect("01", "after audio settings")
    r.take(4)
    r.expect("ff010001", "before fonts")
    r.u32()
    for _ in range(r.u32()):
        font(r)
    tail(r)
    end = r.pos
    if any(data[end:]):
        raise Bad("%d bytes left after the closing block at %d" % (len(data) - end, end))
    return r.version, end, r.items


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    if argv[1] == "--items" and len(argv) == 3:
        try:
            with olefile.OleFileIO(argv[2]) as ole:
                items = walk(ole.openstream("Contents").read())[2]
        except (Bad, OSError) as e:
            sys.stderr.write("%s: %s\n" % (argv[2], e))
            return 1
        for item in items:
            print("\t".join(str(f) for f in item))
        return 0
    status = 0
    for doc in argv[1:]:
        try:
            with olefile.OleFileIO(doc) as ole:
                data = ole.openstream("Contents").read()
            version, end, _ = walk(data)
            print("%s\t%d\t%d\t%d" % (doc, version, end, len(data)))
        except (Bad, OSError) as e:
            print("%s\terror: %s" % (doc, e))
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
