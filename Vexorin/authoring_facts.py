#!/usr/bin/python3
"""Prints what the authoring documents inside zip-packed authoring files
name: linkage class names, linkage identifiers and the lines of static and
dynamic texts. Entries are found by their local headers (the central
directories of these files are not standard).

    authoring_facts.py FILE...

For each FILE: "file PATH", then "class NAME", "link NAME" and "text LINE"
lines, names and lines quoted as `vexorin model` quotes them (backslash and
double quote escaped) and stripped of blanks at their ends.
"""
import html
import re
import struct
import sys
import zlib

MAX_ENTRY = 64 << 20


def entries(data):
    pos = 0
    while True:
        at = data.find(b'PK\x03\x04', pos)
        if at < 0 or at + 30 > len(data):
            return
        _, _, method, _, _, _, csize, _, nlen, elen = struct.unpack('<HHHHHIIIHH', data[at + 4:at + 30])
        name = data[at + 30:at + 30 + nlen].decode('utf-8', 'replace')
        start = at + 30 + nlen + elen
        if method == 8:
            d = zlib.decompressobj(-15)
            try:
                body = d.decompress(data[start:], MAX_ENTRY)
            except zlib.error:
                body = b''
            used = len(data) - start - len(d.unused_data) if d.eof else csize
        else:
            body = data[start:start + csize]
            used = csize
        yield name, body
        pos = start + max(used, 1)


def quoted(text):
    return text.strip().replace('\\', '\\\\').replace('"', '\\"')


def facts(path):
    out = []
    for name, body in entries(open(path, 'rb').read()):
        if not name.endswith('.xml') or not (name == 'DOMDocument.xml' or name.startswith('LIBRARY/')):
            continue
        text = body.decode('utf-8', 'replace')
        for element in re.findall(r'<[A-Za-z]+ [^<>]*linkageClassName="[^<>]*>', text):
            # A compiled clip registers its component's class, not the linkage name.
            named = (re.search(r' actionscriptClass="([^"]*)"', element) or
                     re.search(r' linkageClassName="([^"]*)"', element))
            out.append('class ' + quoted(html.unescape(named.group(1))))
        for value in re.findall(r' linkageIdentifier="([^"]*)"', text):
            out.append('link ' + quoted(html.unescape(value)))
        for _, inner in re.findall(r'<DOM(Static|Dynamic)Text\b(.*?)</DOM\1Text>', text, re.S):
            chars = ''.join(html.unescape(c) for c in re.findall(r'<characters>(.*?)</characters>', inner, re.S))
            for line in re.split(r'[\r\n]+', chars):
                if line.strip():
                    out.append('text ' + quoted(line))
    return out


def main():
    for path in sys.argv[1:]:
        print('file ' + path)
        for line in facts(path):
            print(line)


if __name__ == '__main__':
    main()
