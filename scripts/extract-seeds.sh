#!/usr/bin/env bash
# Extracts fuzz seeds from movies: ActionScript 1/2 action blocks (frame
# actions, init actions, button conditions, clip events), DoABC bodies and
# whole small movies, each in its fuzz target's input format.
#   scripts/extract-seeds.sh [OUT] [FOLDER...]
# OUT defaults to build/seeds-all (every distinct block, for merging with
# scripts/fuzz.sh merge); FOLDER defaults to the shared fixtures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/seeds-all}"
shift || true
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=("$root/../shared/fixtures")

exec python3 - "$out" "${folders[@]}" <<'PY'
import hashlib, lzma, os, struct, sys, zlib

out, folders = sys.argv[1], sys.argv[2:]
MAX_MOVIE = 64 * 1024  # whole movies bigger than this are not seeds

def inflate(file):
    sig = file[:3]
    if sig == b'FWS':
        return file
    if sig == b'CWS':
        d = zlib.decompressobj()
        try:
            body = d.decompress(file[8:], 64 << 20)
        except zlib.error:
            return None
        return file[:8] + body
    if sig == b'ZWS' and len(file) >= 17:
        props = file[12:17]
        lc_lp_pb, dict_size = props[0], struct.unpack('<I', props[1:5])[0]
        lc, rem = lc_lp_pb % 9, lc_lp_pb // 9
        lp, pb = rem % 5, rem // 5
        filt = [{'id': lzma.FILTER_LZMA1, 'dict_size': dict_size, 'lc': lc, 'lp': lp, 'pb': pb}]
        try:
            body = lzma.LZMADecompressor(lzma.FORMAT_RAW, filters=filt).decompress(file[17:], 64 << 20)
        except lzma.LZMAError:
            return None
        return file[:8] + body
    return None

class Bits:
    def __init__(self, data, pos):
        self.data, self.bit = data, pos * 8
    def u(self, n):
        v = 0
        for _ in range(n):
            byte = self.data[self.bit >> 3] if (self.bit >> 3) < len(self.data) else 0
            v = (v << 1) | ((byte >> (7 - (self.bit & 7))) & 1)
            self.bit += 1
        return v
    def pos(self):
        return (self.bit + 7) >> 3

def skip_matrix(d, p):
    b = Bits(d, p)
    if b.u(1): b.u(b.u(5) * 2)
    if b.u(1): b.u(b.u(5) * 2)
    b.u(b.u(5) * 2)
    return b.pos()

def skip_cxform(d, p):
    b = Bits(d, p)
    add, mul = b.u(1), b.u(1)
    n = b.u(4)
    b.u(n * 4 * (add + mul))
    return b.pos()

def u16(d, p): return struct.unpack_from('<H', d, p)[0] if p + 2 <= len(d) else 0
def u32(d, p): return struct.unpack_from('<I', d, p)[0] if p + 4 <= len(d) else 0

def cstr_end(d, p):
    e = d.find(b'\0', p)
    return len(d) if e < 0 else e + 1

def button1_actions(body):
    # DefineButton: id, button records up to a zero flags byte, then actions.
    p = 2
    try:
        while p < len(body):
            if body[p] == 0:
                return body[p + 1:]
            p = skip_matrix(body, p + 5)
    except IndexError:
        pass
    return b''

def place_clip_actions(body, version, code):
    found = []
    try:
        flags = body[0]
        p = 1
        flags2 = 0
        if code == 70:
            flags2 = body[1]; p = 2
        if not flags & 0x80: return found
        p += 2  # depth
        if code == 70 and flags2 & 0x08: p = cstr_end(body, p)  # class name
        if flags & 0x02: p += 2
        if flags & 0x04: p = skip_matrix(body, p)
        if flags & 0x08: p = skip_cxform(body, p)
        if flags & 0x10: p += 2
        if flags & 0x20: p = cstr_end(body, p)
        if flags & 0x40: p += 2
        if code == 70:
            if flags2 & 0x01:  # filters: too involved for a seed finder
                return found
            if flags2 & 0x02: p += 1
        p += 2  # reserved
        wide = version >= 6
        p += 4 if wide else 2
        while p < len(body):
            ev = u32(body, p) if wide else u16(body, p)
            p += 4 if wide else 2
            if ev == 0: break
            size = u32(body, p); p += 4
            end = min(p + size, len(body))
            key = 0
            if ev & 0x20000 and p < end:
                key = body[p]; p += 1
            found.append((ev, key, body[p:end]))
            p = end
    except (IndexError, struct.error):
        pass
    return found

def button2_actions(body):
    found = []
    if len(body) < 5: return found
    off = u16(body, 3)
    if off == 0: return found
    p = 3 + off
    while p + 4 <= len(body):
        size = u16(body, p)
        cond = u16(body, p + 2)
        end = len(body) if size == 0 else min(p + size, len(body))
        found.append((cond, body[p + 4:end]))
        if size == 0: break
        p = end
    return found

def walk(data, p, end, version, depth, emit):
    while p + 2 <= end:
        header = u16(data, p); p += 2
        code, length = header >> 6, header & 0x3F
        if length == 0x3F:
            if p + 4 > end: return
            length = u32(data, p); p += 4
        length = min(length, end - p)
        body = data[p:p + length]
        if code == 12:
            emit('asdecompile1', bytes([version, 0, 0, 1, 0, 0, 0, 0]) + body)
        elif code == 59 and length >= 2:
            emit('asdecompile1', bytes([version, 3, 0, 1, 0, 0, 0, 0]) + body[2:])
        elif code == 34:
            for cond, actions in button2_actions(body):
                emit('asdecompile1', bytes([version, 1, 0, 1]) + struct.pack('<I', cond) + actions)
        elif code == 7 and length > 2:
            actions = button1_actions(body)
            if actions: emit('asdecompile1', bytes([version, 1, 0, 1, 8, 0, 0, 0]) + actions)
        elif code in (26, 70):
            for ev, key, actions in place_clip_actions(body, version, code):
                emit('asdecompile1', bytes([version, 2, key, 1]) + struct.pack('<I', ev) + actions)
        elif code == 72:
            emit('asdecompile3', b'\0' + body)
        elif code == 82:
            emit('asdecompile3', b'\1' + body)
        elif code == 39 and length >= 4 and depth < 8:
            walk(data, p + 4, p + length, version, depth + 1, emit)
        if code == 0: return
        p += length

seen = set()
counts = {}
def emit(target, blob):
    if not blob: return
    h = hashlib.sha1(blob).hexdigest()
    if (target, h) in seen: return
    seen.add((target, h))
    d = os.path.join(out, target)
    os.makedirs(d, exist_ok=True)
    path = os.path.join(d, h[:16])
    with open(path + '.tmp', 'wb') as f: f.write(blob)
    os.replace(path + '.tmp', path)
    counts[target] = counts.get(target, 0) + 1

movies = []
for folder in folders:
    for dirpath, _, files in os.walk(folder):
        for name in files:
            if name.lower().endswith(('.swf', '.exe')): movies.append(os.path.join(dirpath, name))
for path in sorted(movies):
    with open(path, 'rb') as f: file = f.read()
    if len(file) <= MAX_MOVIE: emit('swfparse', file)
    data = inflate(file)
    if not data or len(data) < 9: continue
    nbits = data[8] >> 3
    start = 8 + (5 + 4 * nbits + 7) // 8 + 4
    walk(data, start, len(data), data[3], 0, emit)
for target in sorted(counts):
    print('%-13s %6d inputs in %s' % (target, counts[target], os.path.join(out, target)))
PY
