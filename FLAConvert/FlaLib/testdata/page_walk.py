#!/usr/bin/python3
"""Walks Page and Symbol streams of authoring documents record by record.

  page_walk.py DOC.fla [...]          every "Page N" and "Symbol N" stream;
                                      the version comes from "Contents"
  page_walk.py --version V STREAM...  raw stream files of version V (each
                                      --version applies to the files after it)

Prints "NAME<TAB>version<TAB>end<TAB>size<TAB>records<TAB>texts" per stream,
where records counts the records by class ("CPicFrame=3,...") and texts lists
each text record as "instance name@run faces" ("|" between texts), or
"NAME<TAB>error: why" when a record does not parse or bytes are left after
the page record (and then exits with 1).
"""
import struct
import sys

import olefile

from contents_walk import HEADS, Bad, Reader

CONTAINER = bytes.fromhex("0000008000000080")


class Page(Reader):
    def __init__(self, data, version):
        Reader.__init__(self, data, version)
        self.classes = {}   # class index -> name
        self.counter = 0
        self.counts = {}
        self.texts = []     # "instance name@faces" per text record

    def container(self):
        self.expect(CONTAINER.hex(), "container block")
        if self.version >= 8:
            self.expect("0000", "container block end")

    def version_byte(self, new):
        if self.version > 10 and new:
            return
        self.u8()

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    # A slot: a new record (parsed), a reference, or 0 (end / none).
    def slot(self):
        at = self.pos
        tag = self.u16()
        if tag == 0:
            return None
        if tag == 0xFFFF:
            self.u16()
            name = self.long()
            self.version_byte(True)
            self.classes[self.counter + 1] = name
            self.counter += 2
            return self.record(name, at)
        if tag == 0x7FFF:
            big = self.u32()
            if not big & 0x80000000:
                return ("ref", big)
            tag, index = 0x8000, big & 0x7FFFFFFF
        else:
            index = tag & 0x7FFF
        if not tag & 0x8000:
            return ("ref", tag)
        if index not in self.classes:
            raise Bad("unknown class %d at %d" % (index, at))
        self.version_byte(False)
        self.counter += 1
        return self.record(self.classes[index], at)

    def record(self, name, at):
        parse = RECORDS.get(name)
        if parse is None:
            raise Bad("record class %r at %d" % (name, at))
        self.counts[name] = self.counts.get(name, 0) + 1
        parse(self)
        return (name, at)

    def slots(self):
        while self.slot() is not None:
            pass

    def wide_or_narrow(self):
        return self.text(self.version >= 7)


def matrix(r):
    r.take(24)


def cxform(r):
    r.take(16)


def action(r):
    r.u32(); r.u32(); r.take(8)
    # Script text is UTF-16 behind its marker in every version.
    if r.peek(3) == b"\xff\xfe\xff":
        r.take(3)
        r.text(True)
    else:
        r.short()


def filters(r):
    for _ in range(r.u32()):
        kind = r.u8()
        if kind == 0:
            r.take(2); r.words(1); r.words(1); r.take(16); r.words(5)
        elif kind == 1:
            r.take(3); r.words(2); r.take(16); r.words(5)
        elif kind == 2:
            r.take(3); r.words(2); r.take(16); r.words(5)
        elif kind == 3:
            r.take(3); r.words(2); r.take(16); r.words(4); r.words(3)
        elif kind in (4, 7):
            r.take(3 if kind == 4 else 4); r.words(2); r.take(16); r.words(4); r.u32()
            n = r.u32()
            r.words(2)
            r.take(8 * n)
        elif kind == 6:
            r.take(2); r.u32(); r.take(16)


def fill_style(r):
    kind = r.u16()
    if kind == 0:
        return
    if kind in (0x10, 0x12, 0x13):
        matrix(r)
        n = r.u8()
        if r.version >= 8:
            r.take(8)
        r.take(5 * n)
    elif kind in (0x40, 0x41, 0x42, 0x43):
        matrix(r)
        r.u16()
    else:
        raise Bad("fill kind %04x at %d" % (kind, r.pos - 2))


def pair(r, code):
    if code in (1, 4, 16, 3, 12, 48):
        r.take(4)
    elif code:
        r.take(8)


def shape(r):
    r.expect("03", "shape schema")
    r.expect("0000", "shape objects")
    r.container()
    r.u8()
    r.u16(); r.words(3); r.u16(); r.words(2); r.u8()
    edges = r.u32()
    for _ in range(r.u16()):
        r.take(4)
        fill_style(r)
    for _ in range(r.u16()):
        r.take(4); r.u32(); r.u16()
        if r.version >= 8:
            r.take(4); r.u16(); r.take(4)
            fill_style(r)
    n = 0
    while True:
        flags = r.u8()
        if flags == 0:
            break
        style = flags & 0xC0
        if style == 0x40:
            r.take(6)
        elif style == 0xC0:
            r.take(3)
        elif style:
            raise Bad("edge style part %02x at %d" % (flags, r.pos - 1))
        pair(r, flags & 3)
        pair(r, flags & 12)
        pair(r, flags & 48)
        n += 1
    if n != edges:
        raise Bad("%d edge records, count says %d" % (n, edges))
    r.u32()


def instance(r):
    r.u8(); r.u16()
    r.words(2)
    if r.version >= 8:
        r.take(2)
    r.u8()
    matrix(r); r.u32(); r.u8(); cxform(r)
    r.u16(); r.u16(); r.u32(); r.short()
    r.u32()
    if r.version >= 8:
        if r.u32():
            filters(r)
    if r.version == 7:
        r.u8(); r.u16()
    elif r.version >= 8:
        r.u8(); r.u16()


def symbol(r):
    instance(r)


def sprite(r):
    instance(r)
    r.u8()
    action(r)
    r.short()
    r.u8()
    for _ in range(r.u32()):
        r.u8(); r.short(); r.u8(); r.u16()
        n = r.u32()
        r.words(2)
        for _ in range(n):
            r.short()
        r.short(); r.u8(); r.take(16)
        if r.version >= 7:
            r.short(); r.u32()
    r.words(3)
    if r.version >= 7:
        r.u32(); r.u8(); r.short()


def button(r):
    instance(r)
    r.u8()
    action(r)
    r.u8()
    r.short()
    r.u32()


# Videos and texts: no objects, schema, matrix, four size words, u16.
def placed_head(r):
    r.u8(); r.u16()
    r.container()
    r.u8()
    matrix(r)
    r.words(4)
    r.u16()


def video(r):
    placed_head(r)
    r.short()
    r.u32()
    r.u16()


def run_string(r):
    if r.version <= 6:
        return r.text(False)
    return r.text(True)


def text(r):
    v = r.version
    placed_head(r)
    flags = r.u16()
    empty = flags & 0x4000
    r.u8(); r.u8(); r.u16()
    r.short()
    if flags & 0x2100 == 0x2100:
        r.short()
    first = True
    faces = set()
    while True:
        if empty:
            if not first:
                break
            n = None
        else:
            n = r.u16()
            if n == 0:
                break
        first = False
        r.u8(); r.u16(); faces.add(run_string(r))
        r.take(4); r.u16(); r.take(4); r.u8(); r.u8(); r.take(10)
        run_string(r); r.u16(); r.u8()
        if v >= 7:
            r.u8()
        run_string(r)
        if v >= 8:
            r.u8(); r.u8(); r.take(8); r.text(True)
        if n is not None:
            r.take(2 * n if v >= 7 else n)
    if empty:
        r.expect("0000", "end of runs")
    r.texts.append("%s@%s" % (r.short(), ",".join(sorted(faces))))
    r.u32(); r.u8(); r.u8(); r.u16()
    if v >= 7:
        r.short(); r.short()
    if v >= 8:
        if r.u8():
            filters(r)
        r.u8(); r.u8()


def frame(r):
    v = r.version
    r.u8()
    r.slots()
    r.container()
    r.u8()
    r.take(38)
    r.u8()
    r.u16()
    r.take(4)
    r.u32(); r.u16(); r.u8()
    r.take(10)
    r.short()
    action(r)
    r.words(5)
    r.short()
    r.words(3)
    if v >= 8:
        r.words(2)


def layer(r):
    r.u8()
    r.slots()
    r.container()
    r.u8()
    r.short()
    r.u8(); r.u8(); r.u8()
    r.words(4)
    r.u8()
    r.slot()        # the parent: none, a reference or the parent itself
    r.expect("0101", "layer end")


def page(r):
    v = r.version
    r.u8()
    r.slots()
    r.container()
    r.u8()
    r.u16()
    if v >= 7:
        r.u16()
    if v >= 8:
        r.u32()
    r.u32()


RECORDS = {
    "CPicPage": page, "CPicLayer": layer, "CPicFrame": frame, "CPicShape": shape,
    "CPicSymbol": symbol, "CPicSprite": sprite, "CPicButton": button,
    "CPicVideoStream": video, "CPicText": text,
}


def walk(data, version):
    r = Page(data, version)
    r.expect("01", "stream head")
    got = r.slot()
    if not got or got[0] != "CPicPage":
        raise Bad("no page record")
    if r.pos != len(data):
        raise Bad("%d bytes left after the page record at %d" % (len(data) - r.pos, r.pos))
    return r


def report(name, data, version):
    try:
        r = walk(data, version)
        counts = ",".join("%s=%d" % kv for kv in sorted(r.counts.items()))
        print("%s\t%d\t%d\t%d\t%s\t%s" % (name, version, r.pos, len(data), counts, "|".join(r.texts)))
        return 0
    except Bad as e:
        print("%s\terror: %s" % (name, e))
        return 1


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    status = 0
    version = None
    args = iter(argv[1:])
    for arg in args:
        if arg == "--version":
            version = int(next(args))
            continue
        if version is not None:
            with open(arg, "rb") as f:
                status |= report(arg, f.read(), version)
            continue
        with olefile.OleFileIO(arg) as ole:
            head = struct.unpack("<H", ole.openstream("Contents").read(2))[0]
            if head not in HEADS:
                print("%s\terror: version head %04x" % (arg, head))
                status = 1
                continue
            for path in ole.listdir(streams=True, storages=False):
                name = "/".join(path)
                if name.startswith("Page ") or name.startswith("Symbol "):
                    status |= report("%s:%s" % (arg, name), ole.openstream(path).read(), HEADS[head][0])
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
