#!/usr/bin/python3
"""Compares an exported document with the authoring tool's own document of
the same movie.

  fla_compare.py TOOL.fla OURS.fla [TOOL.fla OURS.fla]...
  fla_compare.py --version TOOL.fla...  prints each document's version

Both must hold "Contents" and "Page 1" (the tool's version 10 documents
name their page "P 1 " and a stamp); the record class names found in
each of the two streams must be the same sets; the stage size, frame rate
and stage colour of the publish settings must be equal, and so must the
instance names of the texts on the main page (when the tool's page walks).
For versions 7 and 8 every stream of OURS must walk to its end
(contents_walk.py, page_walk.py). Prints one line per difference (after
the pair's names); exit 1 when there is one.
"""
import re
import struct
import sys

import olefile

import contents_walk
import page_walk

CLASS_TAG = re.compile(rb"\xff\xff(..)(..)(C[A-Za-z0-9]+)", re.S)
# Stage bytes after the size; the two before them (a grid size) vary.
STAGE_BYTES = bytes.fromhex("0300008d00")


def classes(data):
    names = set()
    for m in CLASS_TAG.finditer(data):
        if struct.unpack("<H", m.group(2))[0] == len(m.group(3)):
            names.add(m.group(3).decode())
    return names


def stage(contents):
    at = contents.find(STAGE_BYTES) - 4
    if at < 12:
        return None
    width, _, height = struct.unpack_from("<III", contents, at - 12)
    colour, _, _, rate = struct.unpack_from("<IIHI", contents, at + 37)
    return width, height, rate, colour


def text_names(page, version):
    try:
        r = page_walk.walk(page, version)
    except page_walk.Bad:
        return None
    return sorted(t.split("@")[0] for t in r.texts)


def streams(path):
    with olefile.OleFileIO(path) as ole:
        return {"/".join(p): ole.openstream(p).read() for p in ole.listdir(streams=True, storages=False)}


def compare(tool_path, ours_path):
    tool, ours = streams(tool_path), streams(ours_path)
    stamped = sorted(n for n in tool if n.startswith("P 1 "))
    if "Page 1" not in tool and stamped:
        tool["Page 1"] = tool[stamped[0]]
    problems = []
    for name in ("Contents", "Page 1"):
        for label, doc in (("tool", tool), ("ours", ours)):
            if name not in doc:
                problems.append("%s has no %s stream" % (label, name))
    if problems:
        return problems
    for name in ("Contents", "Page 1"):
        a, b = classes(tool[name]), classes(ours[name])
        if a != b:
            problems.append("%s classes: tool %s, ours %s" % (name, sorted(a), sorted(b)))
    if stage(tool["Contents"]) != stage(ours["Contents"]):
        problems.append("stage: tool %s, ours %s" % (stage(tool["Contents"]), stage(ours["Contents"])))
    version = version_of(ours)
    names = text_names(tool["Page 1"], version_of(tool))
    if names is not None and names != text_names(ours["Page 1"], version):
        problems.append("text names: tool %s, ours %s" % (names, text_names(ours["Page 1"], version)))
    if version in (7, 8):
        try:
            contents_walk.walk(ours["Contents"])
        except contents_walk.Bad as e:
            problems.append("Contents does not walk: %s" % e)
        for name, data in sorted(ours.items()):
            if name.startswith("Page ") or name.startswith("Symbol "):
                try:
                    page_walk.walk(data, version)
                except page_walk.Bad as e:
                    problems.append("%s does not walk: %s" % (name, e))
    return problems


def version_of(doc):
    head = struct.unpack("<H", doc["Contents"][:2])[0]
    return contents_walk.HEADS.get(head, (0, 0))[0]


def main(argv):
    if len(argv) >= 3 and argv[1] == "--version":
        for path in argv[2:]:
            print(version_of(streams(path)))
        return 0
    if len(argv) < 3 or len(argv) % 2 == 0:
        sys.stderr.write(__doc__)
        return 2
    status = 0
    for tool, ours in zip(argv[1::2], argv[2::2]):
        problems = compare(tool, ours)
        if problems:
            print("%s / %s:\n  %s" % (tool, ours, "\n  ".join(problems)))
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
