#!/usr/bin/python3
"""Walks the top-level tags of a SWF movie on its own, for the tests of
`vexorin model` and `vexorin rebuild`: the character ids, the ShowFrame
count, the frame rate, the frame labels frame for frame, the VideoFrame
bodies, and the ids that placements and sounds use before a tag defines
them (in sprites too). Prints lines (see main); movies it does not read
(LZMA) are skipped. With --compare SOURCE REBUILT it says how a movie
written anew from the source's model differs in frames and rate, which
characters it uses before defining them, and what of the source it lost:
depths, filters and bitmap caching, video frames written more than once,
exported names, init actions. With --stream FILE the payloads of the top-level
SoundStreamBlocks (after their 4 header bytes) of the one movie named
are written to FILE, joined."""
import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Platform", "testsupport"))
from swf_movie import Records, first_record, inflate  # noqa: E402

CHARACTERS = {2, 6, 7, 10, 11, 14, 20, 21, 22, 32, 33, 34, 35, 36, 37, 39, 46, 48, 60, 75, 83, 84}


def fnv1a(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def used_id(code, body):
    """The character id a placement or a StartSound uses; None when none."""
    if code in (4, 15) and len(body) >= 2:
        return int.from_bytes(body[:2], "little")
    if code == 26 and len(body) >= 5 and body[0] & 0x02:
        return int.from_bytes(body[3:5], "little")
    if code == 70 and len(body) >= 4 and body[0] & 0x02:
        pos = 4
        if body[1] & 0x08 or (body[1] & 0x10 and body[0] & 0x02):
            end = body.find(b"\0", pos)
            if end < 0:
                return None
            pos = end + 1
        if pos + 2 <= len(body):
            return int.from_bytes(body[pos:pos + 2], "little")
    return None


def imported_ids(code, body):
    """Ids that ImportAssets and ImportAssets2 bring."""
    end = body.find(b"\0")
    if end < 0:
        return []
    pos = end + 1 + (2 if code == 71 else 0)
    if pos + 2 > len(body):
        return []
    count, pos, ids = int.from_bytes(body[pos:pos + 2], "little"), pos + 2, []
    for _ in range(count):
        if pos + 2 > len(body):
            break
        ids.append(int.from_bytes(body[pos:pos + 2], "little"))
        end = body.find(b"\0", pos + 2)
        if end < 0:
            break
        pos = end + 1
    return ids


def undefined_uses(data, pos, end, defined, out, depth=0):
    for record in Records(data, pos, end):
        code, body = record.code, data[record.body:record.end]
        used = used_id(code, body)
        if used is not None and used not in defined:
            out.append(used)
        if code in (57, 71):
            defined.update(imported_ids(code, body))
        elif code in CHARACTERS and len(body) >= 2:
            defined.add(int.from_bytes(body[:2], "little"))
        if code == 39 and depth < 2:
            undefined_uses(data, record.body + 4, record.end, defined, out, depth + 1)


def exported_names(code, body):
    """The (id, name) pairs ExportAssets and SymbolClass give (the main
    timeline's class left out)."""
    names, pos = [], 2
    count = int.from_bytes(body[:2], "little") if len(body) >= 2 else 0
    for _ in range(count):
        if pos + 2 > len(body):
            break
        ident = int.from_bytes(body[pos:pos + 2], "little")
        end = body.find(b"\0", pos + 2)
        if end < 0:
            break
        if ident or code == 56:
            names.append((ident, body[pos + 2:end].decode("utf-8", "replace")))
        pos = end + 1
    return names


def walk(data):
    if data[:3] not in (b"FWS", b"CWS"):
        return {"skip": "not an FWS or CWS movie"}
    data = inflate(data)
    first = first_record(data)
    ids, frames, labels, videos, streams = {}, 0, [], {}, []
    # Main timeline: depths placed at, depths of PlaceObject3 records with
    # filters or bitmap caching, exported names, sprites with init actions.
    depths, effects, exports, inits = set(), set(), [], set()
    tags = Records(data, first)
    for record in tags:
        code, body = record.code, data[record.body:record.end]
        if code in (26, 70) and len(body) >= (3 if code == 26 else 4):
            depth = int.from_bytes(body[1:3] if code == 26 else body[2:4], "little")
            if body[0] & 0x02:
                depths.add(depth)
            if code == 70 and body[1] & 0x05:
                effects.add(depth)
        elif code in (56, 76):
            exports += exported_names(code, body)
        elif code == 59 and len(body) >= 2:
            inits.add(int.from_bytes(body[:2], "little"))
        if code == 1:
            frames += 1
        elif code == 43:
            labels.append([frames, body.split(b"\0")[0].decode("utf-8", "replace")])
        elif code in CHARACTERS and len(body) >= 2:
            ids.setdefault(int.from_bytes(body[:2], "little"), code)
        if code == 19 and len(body) >= 4:
            streams.append(body[4:])
        if code == 61 and len(body) >= 4:
            stream = int.from_bytes(body[:2], "little")
            videos.setdefault(stream, []).append("%d %016x" % (len(body) - 4, fnv1a(body[4:])))
    # The model keeps no binary data, fonts of the newest kind nor other
    # non-character tags: only names of characters it holds are compared.
    exported = {name for ident, name in exports if ident in ids}
    undefined = []
    undefined_uses(data, first, len(data), set(), undefined)
    rate = int.from_bytes(data[first - 4:first - 2], "little")
    return {"ids": sorted(ids.items()), "frames": frames, "labels": labels, "videos": videos,
            "rate": rate, "undefined": undefined, "streams": streams, "ended": tags.ended,
            "version": data[3], "depths": depths, "effects": effects, "exported": exported, "inits": inits}


def read_walk(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return walk(data)
    except zlib.error:
        return {"skip": "bad zlib stream"}


def compare(source, rebuilt):
    """Problems of a movie written anew from the source's model: its frames,
    its rate, characters used before a definition. None when the source is
    not read."""
    a, b = read_walk(source), read_walk(rebuilt)
    if "skip" in a:
        return []
    if "skip" in b:
        return ["the rebuilt movie is not read: " + b["skip"]]
    problems = []
    for key in ("frames", "rate"):
        # Our reader ends a movie without an End tag at its last tag (its last
        # frame may go with it), so frames of such a source are not compared.
        if key == "frames" and not a["ended"]:
            continue
        if a[key] != b[key]:
            problems.append("%s %d became %d" % (key, a[key], b[key]))
    problems += ["character %d used before it is defined" % used for used in b["undefined"]]
    # Scripts see depths: no placement moves to a depth the source never used.
    problems += ["a placement at depth %d, which the source never used" % d for d in sorted(b["depths"] - a["depths"])]
    if a["version"] >= 8 and b["version"] >= 8:
        problems += ["the filters or bitmap caching at depth %d are lost" % d
                     for d in sorted(a["effects"] - b["effects"])]
    source_frames = sum(len(v) for v in a["videos"].values())
    rebuilt_frames = sum(len(v) for v in b["videos"].values())
    if rebuilt_frames > source_frames:
        problems.append("%d video frames became %d" % (source_frames, rebuilt_frames))
    problems += ["exported item %r is lost" % name for name in sorted(a["exported"] - b["exported"])]
    if len(b["inits"]) < len(a["inits"]):
        problems.append("%d sprites with init actions became %d" % (len(a["inits"]), len(b["inits"])))
    return problems


def main():
    # --compare SOURCE REBUILT: one line per problem, status 1 when there is one.
    if len(sys.argv) == 4 and sys.argv[1] == "--compare":
        problems = compare(sys.argv[2], sys.argv[3])
        for p in problems:
            print(p)
        sys.exit(1 if problems else 0)

    # One block of lines per movie: "movie PATH", then "skip", or "frames N",
    # "rate RATE8.8", "id ID CODE", "label FRAME TEXT", "video STREAM LENGTH
    # FNV1A64" (one per frame), "undefined ID" (one per use before a definition).
    args, stream_out = sys.argv[1:], None
    if len(args) >= 2 and args[0] == "--stream":
        stream_out, args = args[1], args[2:]
    for path in args:
        print("movie " + path)
        r = read_walk(path)
        if "skip" in r:
            print("skip")
            continue
        print("frames %d" % r["frames"])
        print("rate %d" % r["rate"])
        if stream_out:
            with open(stream_out, "wb") as f:
                f.write(b"".join(r["streams"]))
        for i, code in r["ids"]:
            print("id %d %d" % (i, code))
        for frame, text in r["labels"]:
            print("label %d %s" % (frame, text))
        for stream, bodies in r["videos"].items():
            for digest in bodies:
                print("video %d %s" % (stream, digest))
        for used in r["undefined"]:
            print("undefined %d" % used)


if __name__ == "__main__":
    main()
