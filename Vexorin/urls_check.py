#!/usr/bin/python3
"""Checks `vexorin urls` on one movie against a scan of its own.

    urls_check.py VEXORIN [--map] MOVIE...
    urls_check.py --listed LIST MOVIE

The scan walks the movie's records (sprites included) and the action blocks
in them (DoAction, DoInitAction of a defined sprite, buttons, clip events),
and collects the string operands of every action; or, for an ActionScript 3
movie (one with a DoABC record), the string pools of its DoABC records, less
the entries that name namespaces and are no string value of the code. The
addresses among them (strings beginning with "http://" or "https://") must
equal, as a multiset, what `vexorin urls MOVIE` lists.

With --map, every address (but those holding a line break or a double quote,
which a table line cannot hold) is mapped to itself + "/x" and the movie
written with `vexorin urls MOVIE --map FILE --out OUT`; OUT must list the new
addresses, and either decompile to the source's code with the same
substitutions (ActionScript 1/2), or differ from the source only in the
replaced string pool entries (ActionScript 3).

With --listed, LIST holds what `vexorin urls MOVIE` printed before, and only
the list is checked.

Exit 0 when every check holds, 1 with one line a problem; movies vexorin
cannot read (exit 1) and LZMA movies are passed over.
"""
import collections
import os
import resource
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, '..', 'Platform', 'testsupport'))
from replace_check import movie_bytes, header  # noqa: E402
from swf_movie import OutOfData, skip_cxform, skip_matrix, tag_bodies  # noqa: E402

DO_ACTION, DO_INIT_ACTION, SPRITE = 12, 59, 39
BUTTON, BUTTON2, PLACE2, PLACE3 = 7, 34, 26, 70
DO_ABC_DEFINE, DO_ABC = 72, 82
SINGLE_EVENTS = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x40000
KEY_PRESS = 0x20000
PUSH_SIZES = {1: 4, 2: 0, 3: 0, 4: 1, 5: 1, 6: 8, 7: 4, 8: 1, 9: 2}


class Reader:
    def __init__(self, data, pos=0, end=None):
        self.data, self.pos = data, pos
        self.end = len(data) if end is None else end

    def take(self, n):
        if self.pos + n > self.end:
            raise OutOfData()
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return int.from_bytes(self.take(2), 'little')

    def u32(self):
        return int.from_bytes(self.take(4), 'little')

    def cstring(self):
        nul = self.data.find(b'\0', self.pos, self.end)
        if nul < 0:
            raise OutOfData()
        s = self.data[self.pos:nul]
        self.pos = nul + 1
        return s

    def matrix(self):
        self.pos = skip_matrix(self.data[:self.end], self.pos)

    def cxform_alpha(self):
        self.pos = skip_cxform(self.data[:self.end], self.pos, True)

    def filters(self):
        for _ in range(self.u8()):
            kind = self.u8()
            size = {0: 23, 1: 9, 2: 15, 3: 27, 6: 80}.get(kind)
            if kind in (4, 7):
                size = 5 * self.u8() + 19
            elif kind == 5:
                x, y = self.u8(), self.u8()
                size = 12 + 4 * x * y + 1
            if size is not None:
                self.take(size)


def action_strings(block):
    """The string operands of a block's actions, in order. An action that runs
    past the block ends the walk; one whose operands overrun its body gives
    none."""
    out, pos = [], 0
    while pos < len(block):
        code = block[pos]
        if code < 0x80:
            pos += 1
            continue
        if pos + 3 > len(block):
            break
        length = int.from_bytes(block[pos + 1:pos + 3], 'little')
        if pos + 3 + length > len(block):
            break
        r = Reader(block, pos + 3, pos + 3 + length)
        found = []
        try:
            if code in (0x83,):  # GetURL
                found += [r.cstring(), r.cstring()]
            elif code in (0x8B, 0x8C):  # SetTarget, GotoLabel
                found.append(r.cstring())
            elif code == 0x88:  # ConstantPool
                found += [r.cstring() for _ in range(r.u16())]
            elif code == 0x96:  # Push
                while r.pos < r.end:
                    kind = r.u8()
                    if kind == 0:
                        found.append(r.cstring())
                    else:
                        r.take(PUSH_SIZES.get(kind, 0))
            elif code == 0x9B:  # DefineFunction
                found.append(r.cstring())
                found += [r.cstring() for _ in range(r.u16())]
                r.u16()
            elif code == 0x8E:  # DefineFunction2
                found.append(r.cstring())
                count = r.u16()
                r.take(3)
                for _ in range(count):
                    r.u8()
                    found.append(r.cstring())
                r.u16()
            elif code == 0x8F:  # Try
                flags = r.u8()
                r.take(6)
                if flags & 4:
                    r.u8()
                else:
                    found.append(r.cstring())
            out += found
        except OutOfData:
            pass
        pos += 3 + length
    return out


def clip_blocks(body, v3, version):
    """The clip action blocks of a PlaceObject2/3 body, laid out as the reader does."""
    r, blocks = Reader(body), []
    try:
        flags = r.u16() if v3 else r.u8()
        r.u16()
        if v3 and flags & 0x800:
            r.cstring()
        if flags & 0x02:
            r.u16()
        if flags & 0x04:
            r.matrix()
        if flags & 0x08:
            r.cxform_alpha()
        if flags & 0x10:
            r.u16()
        if flags & 0x20:
            r.cstring()
        if flags & 0x40:
            r.u16()
        if v3:
            if flags & 0x100:
                r.filters()
            if flags & 0x200:
                r.u8()
            if flags & 0x400 and version >= 10:
                r.u8()
        if not flags & 0x80 or r.pos >= r.end:
            return blocks
        wide = version > 5
        r.u16()
        r.u32() if wide else r.u16()
        while r.pos < r.end:
            events = r.u32() if wide else r.u16()
            if events == 0:
                break
            size = r.u32()
            if size > r.end - r.pos:
                break
            if size == 0:
                continue
            if not events & SINGLE_EVENTS and events & KEY_PRESS:
                r.u8()
                size -= 1
            blocks.append(body[r.pos:r.pos + size])
            r.pos += size
    except OutOfData:
        pass
    return blocks


def button2_blocks(body):
    r, blocks = Reader(body), []
    try:
        r.u16()
        r.u8()
        first = r.pos + r.u16()
        while r.pos < r.end:
            flags = r.u8()
            if flags == 0:
                break
            r.take(4)
            r.matrix()
            r.cxform_alpha()
            if flags & 0x10:
                r.filters()
            if flags & 0x20:
                r.u8()
    except OutOfData:
        return blocks
    if first < r.pos or first >= len(body):
        return blocks
    at = first
    while at + 4 <= len(body):
        size = int.from_bytes(body[at:at + 2], 'little')
        if size != 0 and (size < 4 or at + size > len(body)):
            break
        blocks.append(body[at + 4:len(body) if size == 0 else at + size])
        if size == 0 or at + size >= len(body):
            break
        at += size
    return blocks


def button_block(body):
    r = Reader(body)
    try:
        r.u16()
        while r.pos < r.end:
            if r.u8() == 0:
                break
            r.take(4)
            r.matrix()
    except OutOfData:
        return []
    return [body[r.pos:]] if r.pos < len(body) else []


def action_blocks(tags, version):
    blocks, sprites = [], set()
    for code, body in tags:
        if code == DO_ACTION:
            blocks.append(body)
        elif code == DO_INIT_ACTION and len(body) >= 2:
            if int.from_bytes(body[:2], 'little') in sprites:
                blocks.append(body[2:])
        elif code in (PLACE2, PLACE3):
            blocks += clip_blocks(body, code == PLACE3, version)
        elif code == BUTTON:
            blocks += button_block(body)
        elif code == BUTTON2:
            blocks += button2_blocks(body)
        elif code == SPRITE and len(body) >= 4:
            sprites.add(int.from_bytes(body[:2], 'little'))
            for inner, inner_body in tag_bodies(body, 4, len(body)):
                if inner == DO_ACTION:
                    blocks.append(inner_body)
                elif inner in (PLACE2, PLACE3):
                    blocks += clip_blocks(inner_body, inner == PLACE3, version)
    return blocks


def u30(r):
    v = 0
    for i in range(5):
        b = r.u8()
        v |= (b & 0x7F) << (7 * i)
        if not b & 0x80:
            break
    return v


def abc_pool(body, code):
    """(strings, offset of the string pool's count, offset just past the pool),
    as the decompiler's reader reads them: a count the rest cannot hold, or a
    string past the end, ends the pool."""
    r = Reader(body)
    strings, start, end = [], None, None
    try:
        if code == DO_ABC:
            r.u32()
            while r.pos < r.end and body[r.pos] != 0:
                r.pos += 1
            r.u8()
        r.u16()
        r.u16()
        for size in (None, None, 8):
            count = u30(r)
            if count >= 0x80000000 or count * (size or 1) > r.end - r.pos:
                return strings, None, None
            for _ in range(max(count - 1, 0)):
                if size:
                    r.take(size)
                else:
                    u30(r)
        start = r.pos
        count = u30(r)
        if count > r.end - r.pos:
            return strings, None, None
        for _ in range(max(count - 1, 0)):
            strings.append(r.take(u30(r)).split(b'\0')[0])
        end = r.pos
    except OutOfData:
        pass
    return strings, start, end


def namespace_names(body, end):
    """The string indices that the namespace pool (right after the string
    pool, which ends at `end`) names: no addresses, though they may read as
    ones."""
    names = set()
    if end is None:
        return names
    r = Reader(body, end)
    try:
        count = u30(r)
        for _ in range(max(count - 1, 0)):
            r.u8()
            names.add(u30(r))
    except OutOfData:
        pass
    return names


# Operand layouts of the ActionScript 3 instructions, written from the
# format: the codes with one u30, with two, with one byte; debug, the
# branches (one s24) and lookupswitch are read apart.
ONE_U30 = {0x04, 0x05, 0x06, 0x08, 0x22, 0x25, 0x2C, 0x2D, 0x2E, 0x2F, 0x31, 0x40, 0x41, 0x42, 0x49, 0x53, 0x55,
           0x56, 0x58, 0x59, 0x5A, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x66, 0x67, 0x68, 0x6A, 0x6C, 0x6D,
           0x6E, 0x6F, 0x80, 0x86, 0x92, 0x94, 0xB2, 0xC2, 0xC3, 0xEE, 0xF0, 0xF1, 0xF2}
TWO_U30 = {0x32, 0x43, 0x44, 0x45, 0x46, 0x4A, 0x4C, 0x4E, 0x4F}
ONE_BYTE = {0x24, 0x65}
PUSHSTRING, DEBUG, LOOKUPSWITCH = 0x2C, 0xEF, 0x1B


def code_strings(code, out):
    """The string indices that pushstring instructions of `code` push."""
    r = Reader(code)
    while r.pos < r.end:
        op = r.u8()
        if op == PUSHSTRING:
            out.add(u30(r))
        elif op in ONE_U30:
            u30(r)
        elif op in TWO_U30:
            u30(r)
            u30(r)
        elif op in ONE_BYTE:
            r.u8()
        elif op == DEBUG:
            r.u8()
            u30(r)
            r.u8()
            u30(r)
        elif op == LOOKUPSWITCH:
            r.take(3)
            r.take(3 * (u30(r) + 1))
        elif 0x0C <= op <= 0x1A:
            r.take(3)


def trait_strings(r, out):
    """Reads a trait list; the string initial values of its slots go to out."""
    for _ in range(u30(r)):
        u30(r)
        kind = r.u8()
        if kind & 0x0F in (0, 6):
            u30(r)
            u30(r)
            value = u30(r)
            if value and r.u8() == 0x01:
                out.add(value)
        else:
            u30(r)
            u30(r)
        if kind & 0x40:
            for _ in range(u30(r)):
                u30(r)


def string_values(body, end):
    """The string indices a block uses as values (pushed by its code, or the
    initial value of a slot or an optional parameter), reading on from the
    namespace pool at `end`; what a damaged block holds before the damage."""
    out = set()
    if end is None:
        return out
    r = Reader(body, end)
    try:
        for _ in range(max(u30(r) - 1, 0)):  # namespaces
            r.u8()
            u30(r)
        for _ in range(max(u30(r) - 1, 0)):  # namespace sets
            for _ in range(u30(r)):
                u30(r)
        for _ in range(max(u30(r) - 1, 0)):  # multinames
            kind = r.u8()
            fields = {0x07: 2, 0x0D: 2, 0x0F: 1, 0x10: 1, 0x11: 0, 0x12: 0, 0x09: 2, 0x0E: 2, 0x1B: 1, 0x1C: 1}
            if kind == 0x1D:
                u30(r)
                for _ in range(u30(r)):
                    u30(r)
            elif kind in fields:
                for _ in range(fields[kind]):
                    u30(r)
            else:
                return out
        for _ in range(u30(r)):  # methods
            params = u30(r)
            for _ in range(params + 1):
                u30(r)
            u30(r)
            flags = r.u8()
            if flags & 0x08:
                for _ in range(u30(r)):
                    value = u30(r)
                    if r.u8() == 0x01:
                        out.add(value)
            if flags & 0x80:
                for _ in range(params):
                    u30(r)
        for _ in range(u30(r)):  # metadata
            u30(r)
            for _ in range(2 * u30(r)):
                u30(r)
        classes = u30(r)
        for _ in range(classes):  # instances
            u30(r)
            u30(r)
            if r.u8() & 0x08:
                u30(r)
            for _ in range(u30(r)):
                u30(r)
            u30(r)
            trait_strings(r, out)
        for _ in range(classes):
            u30(r)
            trait_strings(r, out)
        for _ in range(u30(r)):  # scripts
            u30(r)
            trait_strings(r, out)
        for _ in range(u30(r)):  # method bodies
            for _ in range(5):
                u30(r)
            code_strings(r.take(u30(r)), out)
            for _ in range(u30(r) * 5):
                u30(r)
            trait_strings(r, out)
    except OutOfData:
        pass
    return out


def put_u30(v):
    out = bytearray()
    while True:
        b = v & 0x7F
        v >>= 7
        out.append(b | (0x80 if v else 0))
        if not v:
            return bytes(out)


def renumbered(body, end, moved):
    """The block from the namespace pool at `end` on, with the names of the
    namespaces that `moved` maps led to their new entries."""
    if not moved:
        return body[end:]
    r = Reader(body, end)
    count = u30(r)
    out = bytearray(put_u30(count))
    for _ in range(max(count - 1, 0)):
        out.append(r.u8())
        name = u30(r)
        out += put_u30(moved.get(name, name))
    return bytes(out) + body[r.pos:]


def abc_addresses(body, code):
    """The string pool less the entries that only name namespaces (an entry
    that is a string value as well stays)."""
    strings, _, end = abc_pool(body, code)
    names = namespace_names(body, end) - string_values(body, end)
    return [s for i, s in enumerate(strings, 1) if i not in names]


def is_url(s):
    return s.startswith(b'http://') or s.startswith(b'https://')


def escaped(s):
    """An address as `vexorin urls` prints it: control bytes (C1 ones too) and
    backslashes escaped, so that one address takes one line."""
    out, i = bytearray(), 0
    named = {0x0a: b'\\n', 0x0d: b'\\r', 0x09: b'\\t', 0x5c: b'\\\\'}
    while i < len(s):
        c = s[i]
        if c in named:
            out += named[c]
        elif c < 0x20 or c == 0x7f:
            out += b'\\x%02x' % c
        elif c == 0xc2 and i + 1 < len(s) and 0x80 <= s[i + 1] <= 0x9f:
            out += b'\\xc2\\x%02x' % s[i + 1]
            i += 1
        else:
            out.append(c)
        i += 1
    return bytes(out)


def scan(path):
    data, _ = movie_bytes(path)
    version, _, _, _, pos = header(data)
    tags = tag_bodies(data, pos, len(data))
    abc = [(code, body) for code, body in tags if code in (DO_ABC, DO_ABC_DEFINE)]
    if abc:
        strings = [s for code, body in abc for s in abc_addresses(body, code)]
    else:
        strings = [s for block in action_blocks(tags, version) for s in action_strings(block)]
    return [s for s in strings if is_url(s)], abc


CPU_SECONDS = 120


def limit_cpu():
    # SIGXCPU past the limit, SIGKILL five seconds later.
    resource.setrlimit(resource.RLIMIT_CPU, (CPU_SECONDS, CPU_SECONDS + 5))


def run(args, **kw):
    # The limit counts the command's CPU time; the clock only catches a wait.
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limit_cpu,
                          timeout=10 * CPU_SECONDS, **kw)


def check_map(vexorin, movie, found, abc, problems):
    # A table line cannot hold a line break, nor a key a double quote, so such
    # addresses stay as they are.
    mapped = set(u for u in found if not any(c in u for c in b'\n\r"'))
    if not mapped:
        return

    def lengthened(u):
        return u + b'/x' if u in mapped else u

    with tempfile.TemporaryDirectory() as tmp:
        table = os.path.join(tmp, 'map.txt')
        out = os.path.join(tmp, 'out.swf')
        with open(table, 'wb') as f:
            for url in sorted(mapped):
                f.write(b'"' + url + b'" "' + url + b'/x"\n')
        done = run([vexorin, 'urls', movie, '--map', table, '--out', out])
        if done.returncode != 0:
            problems.append('urls --map exit %d: %s' % (done.returncode, done.stderr.decode(errors='replace')[:300]))
            return
        again = run([vexorin, 'urls', out])
        if again.returncode != 0 or sorted(again.stdout.splitlines()) != sorted(escaped(lengthened(u)) for u in found):
            problems.append('the written movie does not list the new addresses')
        if abc:
            written, _ = movie_bytes(out)
            _, _, _, _, wpos = header(written)
            new = [(c, b) for c, b in tag_bodies(written, wpos, len(written)) if c in (DO_ABC, DO_ABC_DEFINE)]
            if len(new) != len(abc):
                problems.append('%d DoABC records became %d' % (len(abc), len(new)))
                return
            for (code, old), (_, body) in zip(abc, new):
                a, sa, ea = abc_pool(old, code)
                b, sb, eb = abc_pool(body, code)
                want = [lengthened(s) for s in a]
                # An entry that names namespaces as well keeps its old text for
                # them in a copy appended to the pool.
                both = sorted(i for i in namespace_names(old, ea) & string_values(old, ea)
                              if 0 < i <= len(a) and a[i - 1] in mapped)
                want += [a[i - 1] for i in both]
                tail = old[ea:] if sa is None else renumbered(old, ea, {i: len(a) + 1 + k for k, i in enumerate(both)})
                if sa is None or sb is None:
                    if old != body:
                        problems.append('an unreadable DoABC block changed')
                elif old[:sa] != body[:sb] or tail != body[eb:] or b != want:
                    problems.append('DoABC differs outside the replaced pool entries')
        else:
            code_in = run([vexorin, 'code', movie])
            code_out = run([vexorin, 'code', out])
            want = code_in.stdout
            for url in sorted(mapped, key=len, reverse=True):
                want = want.replace(b'"' + url + b'"', b'"' + url + b'/x"')
            name_in, name_out = os.path.basename(movie).encode(), b'out.swf'
            if code_out.stdout.replace(name_out, name_in) != want:
                problems.append('the decompiled code differs beyond the replaced addresses')


def scanned(movie):
    """The addresses the scan finds and the DoABC records; None for a movie
    this scan does not read (LZMA ones among them)."""
    try:
        with open(movie, 'rb') as f:
            if f.read(3) == b'ZWS':
                return None
        return scan(movie)
    except SystemExit:
        return None


def compare(listed, expected, problems):
    if collections.Counter(listed) != collections.Counter(escaped(u) for u in expected):
        problems.append('urls listed %r, the scan found %r' % (listed[:5], expected[:5]))
    return not problems


def check(vexorin, movie, with_map):
    problems = []
    found = scanned(movie)
    if found is None:
        return []
    expected, abc = found
    done = run([vexorin, 'urls', movie])
    if done.returncode == 1:
        return []
    if done.returncode != 0:
        problems.append('urls exit %d' % done.returncode)
    elif compare(done.stdout.splitlines(), expected, problems) and with_map:
        check_map(vexorin, movie, expected, abc, problems)
    return problems


def check_listed(listing, movie):
    """The list `vexorin urls MOVIE` printed earlier (kept in a file)."""
    found = scanned(movie)
    if found is None:
        return []
    with open(listing, 'rb') as f:
        listed = f.read().splitlines()
    problems = []
    compare(listed, found[0], problems)
    return problems


def main():
    if sys.argv[1] == '--listed':
        checks = [(sys.argv[3], check_listed(sys.argv[2], sys.argv[3]))]
    else:
        vexorin, args = sys.argv[1], sys.argv[2:]
        with_map = '--map' in args
        checks = [(m, check(vexorin, m, with_map)) for m in args if m != '--map']
    failed = False
    for movie, problems in checks:
        for p in problems:
            print('%s: %s' % (movie, p))
            failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
