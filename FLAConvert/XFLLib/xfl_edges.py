#!/usr/bin/python3
"""Reads the "edges" path texts of XFL documents, written apart from the
C++ writer: the commands "!" (move), "|" and "/" (line), "[" (quadratic
curve), "S" style markers, decimal and "#" hex numbers (twips; hex digits
after a "." are 1/256ths).

  xfl_edges.py check LIST   LIST lines: FLA<TAB>SWF<TAB>OUR_FOLDER
      For each movie whose packed document and shape tags give the same
      segments, our folder's *.xml files must give them too. Prints one line
      per movie that differs and a summary; exit 1 when any differs.
  xfl_edges.py agreeing LIST  LIST lines: FLA<TAB>SWF; prints the SWF of
      every movie whose packed document and shape tags give the same
      segments.
  xfl_edges.py edges FILE...  prints the segments of XML files.
  xfl_edges.py filters FLA OURS   every "filters" block of the packed
      document must have one in our XML file with the same kinds in the same
      order and, wherever the tool writes a value, the same value.
  xfl_edges.py morphs FILE    prints the MorphCurves points (in 1/256ths) of
      an XML file or a packed document, one element per line.
  xfl_edges.py bitmaps FLA FOLDER   every bitmap data file (bin/*.dat) of the
      packed document must have a file in FOLDER of the same kind: a JPEG
      with the same bytes and rectangle, or lossless data with the same
      format, stride, size and rectangle whose chunks inflate to the same
      pixels (colour-mapped pixels compared through their colour tables).
      Prints one line per data file; exit 1 when any has no match.
  xfl_edges.py names FLA ENTRY OURS   every element name of our XML file
      (OURS) must occur in the packed document's ENTRY; prints those that
      do not.
  xfl_edges.py layout FIXTURES   the layout facts of every zip-packed
      document of the tool under FIXTURES; one line per problem.
  xfl_edges.py sweep SWF FOLDER NAME   our export of SWF (the document
      folder FOLDER, its marker NAME.xfl) read back: well-formed files,
      references that name files or items, the stage from the movie header,
      the text fields the movie places, the classes of its fonts, the
      bitmaps its timelines place, every placement (no frame of a timeline
      shows fewer elements than the movie has characters on its display
      list), and, where the tool's packed document
      lies beside the movie, its namespaces and blend modes. One line per
      problem; exit 1 when any.
  xfl_edges.py own SWF FOLDER NAME   the same without the tool's document
      (for exports whose options make them differ from it)."""
import html
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

_here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(_here, '..', '..', 'VAVIza', 'CSWFLib'))
sys.path.insert(0, os.path.join(_here, '..', '..', 'Platform', 'testsupport'))
import shape_counts  # noqa: E402
import swf_movie  # noqa: E402

EDGES = re.compile(rb'\bedges="([^"]*)"')
TOKEN = re.compile(r'[!|/\[]|S\d+|#-?[0-9A-Fa-f]+(?:\.[0-9A-Fa-f]+)?|-?\d+(?:\.\d+)?')


def number(text):
    """A decimal, or "#" hex digits with an optional "." before the fraction
    digits; eight digits are a 32-bit two's complement value."""
    if not text.startswith('#'):
        return float(text)
    whole, _, frac = text[1:].partition('.')
    value = int(whole + frac, 16)
    if len(whole + frac) == 8 and value >= 1 << 31:
        value -= 1 << 32
    return value / 16 ** len(frac)


def parse_edges(text):
    """Segments of one path text: ('L', a, b) and ('Q', a, control, b)."""
    tokens = TOKEN.findall(text)
    segments, pen, i = [], None, 0

    def point():
        nonlocal i
        p = (number(tokens[i]), number(tokens[i + 1]))
        i += 2
        return p
    while i < len(tokens):
        t = tokens[i]
        i += 1
        if t.startswith('S'):
            continue
        if t == '!':
            pen = point()
        elif t in '|/':
            end = point()
            segments.append(('L', pen, end))
            pen = end
        elif t == '[':
            control, end = point(), point()
            segments.append(('Q', pen, control, end))
            pen = end
        else:
            raise ValueError('unexpected %r in %r' % (t, text))
    return segments


def key(segment):
    """Direction-free form in whole twips; None for a segment of no length."""
    points = [tuple(round(v) for v in p) for p in segment[1:]]
    a, b = points[0], points[-1]
    if segment[0] == 'L':
        return None if a == b else ('L', min(a, b), max(a, b))
    if a == b == points[1]:
        return None
    return ('Q', min(a, b), points[1], max(a, b))


def segment_set(segments):
    return {k for k in map(key, segments) if k}


def zip_entries(path):
    """Entries of a zip read by its local headers (the central directories of
    the packed documents are broken)."""
    data, out, i = open(path, 'rb').read(), {}, 0
    while data[i:i + 4] == b'PK\x03\x04' and i + 30 <= len(data):
        _, flag, method, _, _, _, csize, _, nlen, elen = struct.unpack_from('<HHHHHIIIHH', data, i + 4)
        name = data[i + 30:i + 30 + nlen].decode('utf-8', 'replace')
        start = i + 30 + nlen + elen
        if flag & 8:
            if method != 8:
                break
            inflater = zlib.decompressobj(-15)
            body = inflater.decompress(data[start:])
            i = len(data) - len(inflater.unused_data)
            i += 16 if data[i:i + 4] == b'PK\x07\x08' else 12
        else:
            raw = data[start:start + csize]
            body = zlib.decompress(raw, -15) if method == 8 else raw
            i = start + csize
        out[name] = body
    return out


def xml_segments(texts):
    segments = []
    for text in texts:
        for m in EDGES.finditer(text):
            segments += parse_edges(m.group(1).decode('utf-8'))
    return segment_set(segments)


def swf_segments(path):
    segments = []
    for _, data, body, version in shape_counts.shape_tags(path):
        try:
            shape_counts.shape(data, body, version, segments)
        except IndexError:
            pass
    return segment_set(segments)


def folder_texts(folder):
    for base, _, files in os.walk(folder):
        for name in files:
            if name.endswith('.xml'):
                yield open(os.path.join(base, name), 'rb').read()


def agrees(fla, swf):
    """The document's segments when it has some and its movie's shape tags
    give the same; else None."""
    tool = xml_segments(zip_entries(fla).values())
    return tool if tool and tool == swf_segments(swf) else None


def agreeing(listing):
    for line in open(listing, encoding='utf-8'):
        fla, swf = line.rstrip('\n').split('\t')[:2]
        if agrees(fla, swf):
            print(swf)
    return 0


def check(listing):
    with_shapes = agreeing = differing = 0
    for line in open(listing, encoding='utf-8'):
        fla, swf, ours = line.rstrip('\n').split('\t')
        tool = xml_segments(zip_entries(fla).values())
        if not tool:
            continue
        with_shapes += 1
        if tool != swf_segments(swf):
            continue
        agreeing += 1
        mine = xml_segments(folder_texts(ours))
        if mine != tool:
            differing += 1
            print('differs: %s: %d missing, %d extra, e.g. %s' % (
                swf, len(tool - mine), len(mine - tool), sorted(tool ^ mine)[:2]))
    print('documents with shapes: %d, agreeing with their movie: %d, ours differing: %d' % (
        with_shapes, agreeing, differing))
    return 1 if differing or not agreeing else 0


MORPH = re.compile(rb'<MorphCurves\b([^>]*)>')
POINT = re.compile(rb'(controlPointA|anchorPointA|controlPointB|anchorPointB)="([^"]*)"')


def morphs(path):
    texts = zip_entries(path).values() if open(path, 'rb').read(2) == b'PK' else [open(path, 'rb').read()]
    for text in texts:
        for m in MORPH.finditer(text):
            points = dict(POINT.findall(m.group(1)))
            line = []
            for name in (b'controlPointA', b'anchorPointA', b'controlPointB', b'anchorPointB'):
                x, y = points[name].decode().split(',')
                line.append('%s %d %d' % (name.decode(), round(number(x.strip()) * 256), round(number(y.strip()) * 256)))
            print(' '.join(line))
    return 0


FILTERS = re.compile(rb'<filters>(.*?)</filters>', re.S)
ELEMENT = re.compile(rb'<(\w+)([^>]*?)/?>')
ATTRIBUTE = re.compile(rb'(\w+)="([^"]*)"')


def filter_blocks(texts):
    """Each block as a list of (element, {attribute: value}) in order."""
    blocks = []
    for text in texts:
        for m in FILTERS.finditer(text):
            blocks.append([(e.group(1).decode(), {k.decode(): v.decode() for k, v in ATTRIBUTE.findall(e.group(2))})
                           for e in ELEMENT.finditer(m.group(1))])
    return blocks


def same_value(tool, ours):
    try:
        return abs(float(tool) - float(ours)) <= 0.0051
    except ValueError:
        return tool == ours


def block_matches(tool, ours):
    if [e for e, _ in tool] != [e for e, _ in ours]:
        return False
    return all(name in mine and same_value(value, mine[name])
               for (_, attrs), (_, mine) in zip(tool, ours) for name, value in attrs.items())


def filters(fla, ours):
    tool_blocks = filter_blocks(zip_entries(fla).values())
    our_blocks = filter_blocks([open(ours, 'rb').read()])
    missing = [t for t in tool_blocks if not any(block_matches(t, o) for o in our_blocks)]
    for t in missing:
        print('no match for', t)
    print('tool blocks: %d, ours: %d, unmatched: %d' % (len(tool_blocks), len(our_blocks), len(missing)))
    return 1 if missing or not tool_blocks else 0


def bitmap_data(data):
    """A bitmap data file as comparable fields, or None when unreadable."""
    if data[:2] == b'\xff\xd8':
        return ('jpeg', data[:-16], struct.unpack_from('<4I', data, len(data) - 16))
    if len(data) < 25 or data[0] != 3:
        return None
    fmt, stride, width, height = struct.unpack_from('<BHHH', data, 1)
    rect = struct.unpack_from('<4I', data, 8)
    i, table = 25, []
    if fmt == 3:
        count, = struct.unpack_from('<H', data, i)
        table = [data[i + 2 + 4 * k:i + 6 + 4 * k] for k in range(count)]
        i += 2 + 4 * count
    if data[i] != 1:
        return None
    i += 1
    stream = b''
    while True:
        n, = struct.unpack_from('<H', data, i)
        i += 2
        if n == 0:
            break
        stream += data[i:i + n]
        i += n
    pixels = zlib.decompress(stream)
    if fmt == 3:
        # Through the table, row by row, leaving the padding out.
        pixels = b''.join(table[pixels[y * stride + x]] if pixels[y * stride + x] < len(table) else b'?'
                          for y in range(height) for x in range(width))
    return ('lossless', fmt, stride, width, height, rect, pixels)


def bitmaps(fla, folder):
    ours = [bitmap_data(open(os.path.join(folder, name), 'rb').read()) for name in sorted(os.listdir(folder))]
    missing = 0
    for name, data in sorted(zip_entries(fla).items()):
        if not (name.startswith('bin/') and name.endswith('.dat')):
            continue
        tool = bitmap_data(data)
        found = tool is not None and tool in ours
        missing += not found
        print('%s %s %s' % ('same' if found else 'DIFFERS', name, tool[:1] + tool[2:5] if tool and tool[0] == 'lossless' else ''))
    return 1 if missing else 0


def element_names(text):
    return set(re.findall(rb'<([A-Za-z_][-\w.:]*)', text))


def names(fla, entry, ours):
    tool = zip_entries(fla).get(entry)
    if tool is None:
        print('no', entry, 'in', fla)
        return 1
    missing = element_names(open(ours, 'rb').read()) - element_names(tool)
    for name in sorted(missing):
        print('not in the tool\'s %s: %s' % (entry, name.decode()))
    return 1 if missing else 0


NAMESPACES = re.compile(rb'xmlns(?::xsi)?="[^"]*"')
# Symbol files are included by href; a media entry's own href is its source name.
HREFS = re.compile(rb'(<Include href|\bbitmapDataHRef|\bsoundDataHRef|\bvideoDataHRef)="([^"]*)"')
ITEM_NAMES = re.compile(rb'<DOM[A-Za-z]*Item\s[^>]*?\sname="([^"]*)"')
INCLUDES = re.compile(rb'<Include href="([^"]*)\.xml"')
USES = re.compile(rb'\s(soundName|libraryItemName)="([^"]*)"')
BLENDS = re.compile(rb'\bblendMode="([^"]*)"')
ROOT = re.compile(rb'<([A-Za-z]+)')


def header_stage(swf):
    """(width, height, frameRate, backgroundColor) as DOMDocument writes
    them, read from the movie's header and its SetBackgroundColor tag."""
    data = swf_movie.movie_bytes(swf)
    if len(data) < 9:
        return None
    bits, nbits = int.from_bytes(data[8:8 + 17], 'big'), data[8] >> 3
    total = 17 * 8

    def field(k):
        v = (bits >> (total - 5 - nbits * (k + 1))) & ((1 << nbits) - 1)
        return v - (1 << nbits) if nbits and v >> (nbits - 1) else v
    xmin, xmax, ymin, ymax = (field(k) for k in range(4))
    pos = 8 + (5 + 4 * nbits + 7) // 8
    rate = struct.unpack_from('<H', data, pos)[0] / 256.0
    colour = 0xFFFFFF
    for record in swf_movie.Records(data, pos + 4):
        if record.code == 9 and record.end - record.body >= 3:
            r, g, b = data[record.body:record.body + 3]
            colour = r << 16 | g << 8 | b
            break
    ceil20 = lambda v: -(-v // 20)  # noqa: E731
    return (str(ceil20(xmax - xmin)), str(ceil20(ymax - ymin)), '%.2f' % rate, '#%06X' % colour)


def placed_name(data, body, end, code):
    """(character id or None, depth, name or None) of a PlaceObject2/3."""
    flags = data[body]
    p = body + 1
    flags2 = 0
    if code == 70:
        flags2, p = data[p], p + 1
    depth = struct.unpack_from('<H', data, p)[0]
    p += 2
    if code == 70 and (flags2 & 0x08 or (flags2 & 0x10 and flags & 0x02)):
        p = data.index(b'\0', p, end) + 1
    character = None
    if flags & 0x02:
        character, p = struct.unpack_from('<H', data, p)[0], p + 2
    if flags & 0x04:
        p = swf_movie.skip_matrix(data, p)
    if flags & 0x08:
        p = swf_movie.skip_cxform(data, p, True)
    if flags & 0x10:
        p += 2
    name = None
    if flags & 0x20:
        q = data.index(b'\0', p, end)
        name = data[p:q].decode('utf-8', 'replace')
    return character, depth, name


def movie_text_fields(swf):
    """The set of (element, instance name) of the text fields the movie
    places, read from its tags: "DOMDynamicText" for a DefineEditText with
    the read-only flag, else "DOMInputText"; a field without a name, or in a
    button, has the name ""."""
    data = swf_movie.movie_bytes(swf)
    if len(data) < 9:
        return set()
    kinds, placed, buttons, timelines = {}, [], [], []
    timelines.append((swf_movie.first_record(data), len(data)))
    while timelines:
        start, end = timelines.pop()
        for code, _, body, body_end in swf_movie.Records(data, start, end):
            try:
                if code == 37:
                    flags = struct.unpack_from('<H', data, swf_movie.skip_rect(data, body + 2))[0]
                    kinds[struct.unpack_from('<H', data, body)[0]] = (
                        'DOMDynamicText' if flags & 0x0008 else 'DOMInputText')
                elif code == 39:
                    timelines.append((body + 4, body_end))
                elif code in (26, 70):
                    character, _, name = placed_name(data, body, body_end, code)
                    if character is not None:
                        placed.append((character, name or ''))
                elif code in (7, 34):
                    p = body + (5 if code == 34 else 2)
                    while p < body_end and data[p]:
                        flags = data[p]
                        buttons.append(struct.unpack_from('<H', data, p + 1)[0])
                        p = swf_movie.skip_matrix(data, p + 5)
                        if code == 34:
                            p = swf_movie.skip_cxform(data, p, True)
                            if flags & 0x10:
                                break  # a filter list: the records after it are not read
                            p += 1 if flags & 0x20 else 0
                elif code == 4:
                    placed.append((struct.unpack_from('<H', data, body)[0], ''))
            except (EOFError, IndexError, ValueError, struct.error):
                pass
    return {(kinds[c], n) for c, n in placed if c in kinds} | {(kinds[c], '') for c in buttons if c in kinds}


def font_classes(swf):
    """The class names SymbolClass gives to the fonts (DefineFont2, 3 and 4)
    the main timeline defines."""
    data = swf_movie.movie_bytes(swf)
    if len(data) < 9:
        return set()
    fonts, classes = set(), {}
    for code, _, body, body_end in swf_movie.Records(data, swf_movie.first_record(data)):
        try:
            if code in (48, 75, 91):
                fonts.add(struct.unpack_from('<H', data, body)[0])
            elif code == 76:
                p = body + 2
                for _ in range(struct.unpack_from('<H', data, body)[0]):
                    character = struct.unpack_from('<H', data, p)[0]
                    q = data.index(b'\0', p + 2, body_end)
                    classes[character] = data[p + 2:q].decode('utf-8', 'replace')
                    p = q + 1
        except (EOFError, IndexError, ValueError, struct.error):
            pass
    return {classes[f] for f in fonts if f in classes}


def places_bitmap(swf):
    """Whether a timeline of the movie places a bitmap itself."""
    data = swf_movie.movie_bytes(swf)
    if len(data) < 9:
        return False
    bitmaps, placed = set(), set()
    timelines = [(swf_movie.first_record(data), len(data))]
    while timelines:
        start, end = timelines.pop()
        for code, _, body, body_end in swf_movie.Records(data, start, end):
            try:
                if code in (6, 20, 21, 35, 36, 90):
                    bitmaps.add(struct.unpack_from('<H', data, body)[0])
                elif code == 39:
                    timelines.append((body + 4, body_end))
                elif code in (26, 70):
                    character = placed_name(data, body, body_end, code)[0]
                    if character is not None:
                        placed.add(character)
            except (EOFError, IndexError, ValueError, struct.error):
                pass
    return bool(bitmaps & placed)


# Definitions of characters a timeline can place: shapes, morph shapes,
# texts, buttons, sprites, bitmaps and videos.
PLACEABLE = {2, 22, 32, 83, 46, 84, 11, 33, 37, 7, 34, 39, 6, 21, 35, 36, 20, 90, 60}


def movie_shown(swf):
    """For the main timeline (key None) and each sprite (its id), the number
    of characters on the display list in each frame, from the movie's
    placement and removal records; only characters the movie defines count."""
    data = swf_movie.movie_bytes(swf)
    if len(data) < 9:
        return {}
    defined, timelines, shown = set(), [], {}
    pending = [(None, swf_movie.first_record(data), len(data))]
    while pending:
        ident, start, end = pending.pop()
        records = []
        for code, _, body, body_end in swf_movie.Records(data, start, end):
            records.append((code, body, body_end))
            if code in PLACEABLE and body_end - body >= 2:
                defined.add(struct.unpack_from('<H', data, body)[0])
            if code == 39 and ident is None and body_end - body >= 4:
                pending.append((struct.unpack_from('<H', data, body)[0], body + 4, body_end))
        timelines.append((ident, records))
    for ident, records in timelines:
        depths, frames = {}, []
        for code, body, body_end in records:
            try:
                if code == 1:
                    frames.append(sum(1 for c in depths.values() if c in defined))
                elif code == 4:
                    character, depth = struct.unpack_from('<HH', data, body)
                    depths[depth] = character
                elif code in (26, 70):
                    character, depth, _ = placed_name(data, body, body_end, code)
                    if character is not None:
                        depths[depth] = character
                elif code == 5:
                    depths.pop(struct.unpack_from('<H', data, body + 2)[0], None)
                elif code == 28:
                    depths.pop(struct.unpack_from('<H', data, body)[0], None)
            except (EOFError, IndexError, ValueError, struct.error):
                pass
        shown[ident] = frames
    return shown


def local(tag):
    return tag.rsplit('}', 1)[-1]


def document_shown(text):
    """The number of elements each frame of the first timeline of an XFL file
    shows, over all its layers but folders."""
    try:
        root = ET.fromstring(text)
    except ET.ParseError:
        return None
    timeline = next((e for e in root.iter() if local(e.tag) == 'DOMTimeline'), None)
    if timeline is None:
        return []
    counts = []
    for layer in timeline.iter():
        if local(layer.tag) != 'DOMLayer' or layer.get('layerType') == 'folder':
            continue
        for frame in layer.iter():
            if local(frame.tag) != 'DOMFrame':
                continue
            elements = next((e for e in frame if local(e.tag) == 'elements'), None)
            n = len(elements) if elements is not None else 0
            first = int(frame.get('index', '0'))
            last = first + int(frame.get('duration', '1'))
            if last > len(counts):
                counts += [0] * (last - len(counts))
            for f in range(first, last):
                counts[f] += n
    return counts


def placement_problems(swf, files):
    """Frames in which the document shows fewer elements than the movie has
    characters on its display list: the main timeline in DOMDocument.xml,
    each sprite in its "sprite ID.xml" symbol file."""
    out = []
    by_base = {}
    for n in files:
        if n.startswith('LIBRARY' + os.sep) and n.endswith('.xml'):
            by_base.setdefault(os.path.basename(n), []).append(n)
    for ident, frames in sorted(movie_shown(swf).items(), key=lambda kv: -1 if kv[0] is None else kv[0]):
        if ident is None:
            name = 'DOMDocument.xml'
        else:
            found = by_base.get('sprite %d.xml' % ident, [])
            if len(found) != 1:
                continue
            name = found[0]
        ours = document_shown(files.get(name, b''))
        if ours is None:
            continue
        for f, want in enumerate(frames[:len(ours)]):
            if ours[f] < want:
                out.append('%s: %s frame %d shows %d elements, the movie %d placements' % (
                    swf, name, f + 1, ours[f], want))
                break
    return out


FONT_CLASSES = re.compile(rb'<DOMFontItem\s[^>]*?\slinkageClassName="([^"]*)"')


TEXT_FIELDS = re.compile(rb'<(DOMDynamicText|DOMInputText)\b([^>]*)>')


def our_text_fields(files):
    found = set()
    for n, body in files.items():
        if n.endswith('.xml'):
            for kind, attrs in TEXT_FIELDS.findall(body):
                m = re.search(rb'\sname="([^"]*)"', attrs)
                found.add((kind.decode(), html.unescape(m.group(1).decode('utf-8', 'replace')) if m else ''))
    return found


def attribute(text, name):
    m = re.search(rb'\b' + name.encode() + rb'="([^"]*)"', text)
    return m.group(1).decode() if m else None


def tool_problems(fla, entries):
    """The facts every packed document of the tool shows."""
    out = []
    markers = [n for n in entries if n.endswith('.xfl') and '/' not in n]
    if not markers or any(entries[n] != b'PROXY-CS5' for n in markers):
        out.append('%s: marker is not PROXY-CS5' % fla)
    dom = entries.get('DOMDocument.xml', b'')
    if not dom.startswith(b'<DOMDocument'):
        out.append('%s: DOMDocument.xml does not begin with <DOMDocument' % fla)
    for n, body in entries.items():
        if n.startswith('LIBRARY/') and n.endswith('.xml'):
            m = ROOT.search(body)
            if not m or m.group(1) != b'DOMSymbolItem':
                out.append('%s: %s has no DOMSymbolItem root' % (fla, n))
    for n in ('PublishSettings.xml', 'META-INF/metadata.xml'):
        if n not in entries:
            out.append('%s: no %s' % (fla, n))
    return out


def folder_files(folder):
    found = {}
    for base, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            found[os.path.relpath(path, folder)] = open(path, 'rb').read()
    return found


def own_problems(swf, folder, name, files):
    """What our export of a movie must show on its own: the marker, the
    document's first element, the settings and metadata files, well-formed
    XML, symbol roots, references naming files and items, the stage from the
    movie header, the text fields the movie places and the classes of its
    fonts."""
    out = []
    if files.get(name + '.xfl') != b'PROXY-CS5':
        out.append('%s: marker is not PROXY-CS5' % swf)
    dom = files.get('DOMDocument.xml', b'')
    if not dom.startswith(b'<DOMDocument'):
        out.append('%s: DOMDocument.xml does not begin with <DOMDocument' % swf)
    for n in ('PublishSettings.xml', 'META-INF/metadata.xml'):
        if n not in files:
            out.append('%s: no %s' % (swf, n))
    xmls = [os.path.join(folder, n) for n, body in files.items() if n.endswith('.xml') and body.strip()]
    if xmls:
        run = subprocess.run(['xmllint', '--noout'] + xmls, capture_output=True)
        if run.returncode != 0:
            out.append('%s: xmllint refuses a file: %s' % (swf, run.stderr.decode('utf-8', 'replace')[:300]))
    for n, body in files.items():
        if not n.endswith('.xml'):
            continue
        if n.startswith('LIBRARY' + os.sep):
            m = ROOT.search(body)
            if not m or m.group(1) != b'DOMSymbolItem':
                out.append('%s: %s has no DOMSymbolItem root' % (swf, n))
        for kind, ref in HREFS.findall(body):
            base = 'LIBRARY' if kind == b'<Include href' else 'bin'
            if not os.path.isfile(os.path.join(folder, base, ref.decode('utf-8', 'replace'))):
                out.append('%s: %s names a missing %s' % (swf, n, ref.decode('utf-8', 'replace')))
    items = set(ITEM_NAMES.findall(dom)) | set(INCLUDES.findall(dom))
    for n, body in files.items():
        if n.endswith('.xml'):
            for kind, ref in USES.findall(body):
                if ref not in items:
                    out.append('%s: %s %s names no item: %s' % (swf, n, kind.decode(), ref.decode('utf-8', 'replace')))
    stage = header_stage(swf)
    ours = tuple(attribute(dom, a) for a in ('width', 'height', 'frameRate', 'backgroundColor'))
    if stage and ours != stage:
        out.append('%s: stage %s, the header says %s' % (swf, ours, stage))
    kept = {html.unescape(m.decode('utf-8', 'replace')) for m in FONT_CLASSES.findall(dom)}
    for lost in sorted(font_classes(swf) - kept):
        out.append('%s: no font item keeps the class %s' % (swf, lost))
    if places_bitmap(swf) and not any(b'<DOMBitmapInstance ' in body for body in files.values()):
        out.append('%s: the movie places a bitmap, the document no bitmap instance' % swf)
    out += placement_problems(swf, files)
    fields, placed = our_text_fields(files), movie_text_fields(swf)
    if fields != placed:
        out.append('%s: text fields %s, the movie places %s' % (swf, sorted(fields), sorted(placed)))
    return out


def tool_documents(base, names):
    """(path, entries) of each zip-packed document of the tool among the
    files `names` of folder `base`: one with the marker (documents without
    it were packed by another writer)."""
    for fla in sorted(f for f in names if f.endswith('.fla')):
        path = os.path.join(base, fla)
        with open(path, 'rb') as f:
            if f.read(2) != b'PK':
                continue
        entries = zip_entries(path)
        if any(n.endswith('.xfl') and '/' not in n for n in entries):
            yield path, entries


def tool_document(swf):
    """The entries of the tool's packed document beside the movie, or None."""
    base = os.path.dirname(swf)
    return next((entries for _, entries in tool_documents(base, os.listdir(base))), None)


def compared_problems(swf, files, tool_entries):
    """Where our export must equal the tool's document of the same movie:
    the namespaces, and the blend modes of the blend-mode movies."""
    out = []
    dom, tool_dom = files.get('DOMDocument.xml', b''), tool_entries.get('DOMDocument.xml', b'')
    if sorted(NAMESPACES.findall(dom[:dom.find(b'>')])) != sorted(NAMESPACES.findall(tool_dom[:tool_dom.find(b'>')])):
        out.append('%s: namespaces differ from the tool\'s' % swf)
    if os.sep + os.path.join('visual', 'blend_modes') + os.sep in os.path.abspath(swf):
        tool, mine = set(), set()
        for n, body in tool_entries.items():
            if n.endswith('.xml'):
                tool |= set(BLENDS.findall(body))
        for n, body in files.items():
            if n.endswith('.xml'):
                mine |= set(BLENDS.findall(body))
        if tool != mine:
            out.append('%s: blend modes %s, the tool has %s' % (swf, sorted(mine), sorted(tool)))
    return out


def sweep_check(swf, folder, name, compare=True):
    """The fixture sweep's check of one export: its own facts, and where the
    tool's packed document of the movie lies beside it, the comparison."""
    files = folder_files(folder)
    problems = own_problems(swf, folder, name, files)
    tool = tool_document(swf) if compare else None
    if tool is not None:
        problems += compared_problems(swf, files, tool)
    for p in problems:
        print(p)
    return 1 if problems else 0


def layout_check(fixtures):
    """The layout facts of every zip-packed document of the tool."""
    problems, tool_docs = [], 0
    for base, _, files in sorted(os.walk(fixtures)):
        for path, entries in tool_documents(base, files):
            tool_docs += 1
            problems += tool_problems(path, entries)
    for p in problems:
        print(p)
    print('tool documents: %d, problems: %d' % (tool_docs, len(problems)))
    return 1 if problems or not tool_docs else 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'bitmaps':
        return bitmaps(sys.argv[2], sys.argv[3])
    if len(sys.argv) == 5 and sys.argv[1] == 'names':
        return names(sys.argv[2], sys.argv[3], sys.argv[4])
    if len(sys.argv) == 5 and sys.argv[1] == 'sweep':
        return sweep_check(sys.argv[2], sys.argv[3], sys.argv[4])
    if len(sys.argv) == 5 and sys.argv[1] == 'own':
        return sweep_check(sys.argv[2], sys.argv[3], sys.argv[4], compare=False)
    if len(sys.argv) == 3 and sys.argv[1] == 'layout':
        return layout_check(sys.argv[2])
    if len(sys.argv) == 3 and sys.argv[1] == 'check':
        return check(sys.argv[2])
    if len(sys.argv) == 4 and sys.argv[1] == 'filters':
        return filters(sys.argv[2], sys.argv[3])
    if len(sys.argv) == 3 and sys.argv[1] == 'morphs':
        return morphs(sys.argv[2])
    if len(sys.argv) == 3 and sys.argv[1] == 'agreeing':
        return agreeing(sys.argv[2])
    if len(sys.argv) >= 3 and sys.argv[1] == 'edges':
        for path in sys.argv[2:]:
            for k in sorted(xml_segments([open(path, 'rb').read()])):
                print(*k)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main())
