#!/usr/bin/python3
"""Walks the top-level tags of a SWF movie on its own, for the tests of
`vexorin model`: the character ids, the ShowFrame count, the frame labels
frame for frame, and the VideoFrame bodies. Prints lines (see main);
movies it does not read (LZMA) are skipped."""
import sys
import zlib

CHARACTERS = {2, 6, 7, 10, 11, 14, 20, 21, 22, 32, 33, 34, 35, 36, 37, 39, 46, 48, 60, 75, 83, 84}


def fnv1a(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def walk(data):
    if data[:3] == b"CWS":
        data = data[:8] + zlib.decompressobj().decompress(data[8:])
    elif data[:3] != b"FWS":
        return {"skip": "not an FWS or CWS movie"}
    bits = data[8] >> 3
    pos = 8 + (5 + 4 * bits + 7) // 8 + 4
    ids, frames, labels, videos = {}, 0, [], {}
    while pos + 2 <= len(data):
        head = int.from_bytes(data[pos:pos + 2], "little")
        code, length = head >> 6, head & 0x3F
        pos += 2
        if length == 0x3F:
            if pos + 4 > len(data):
                break
            length = int.from_bytes(data[pos:pos + 4], "little")
            pos += 4
        body = data[pos:pos + length]
        if pos + length > len(data):
            break
        pos += length
        if code == 0:
            break
        if code == 1:
            frames += 1
        elif code == 43:
            labels.append([frames, body.split(b"\0")[0].decode("utf-8", "replace")])
        elif code in CHARACTERS and len(body) >= 2:
            ids.setdefault(int.from_bytes(body[:2], "little"), code)
        if code == 61 and len(body) >= 4:
            stream = int.from_bytes(body[:2], "little")
            videos.setdefault(stream, []).append("%d %016x" % (len(body) - 4, fnv1a(body[4:])))
    return {"ids": sorted(ids.items()), "frames": frames, "labels": labels, "videos": videos}


def main():
    # One block of lines per movie: "movie PATH", then "skip", or "frames N",
    # "id ID CODE", "label FRAME TEXT", "video STREAM LENGTH FNV1A64" (one per frame).
    for path in sys.argv[1:]:
        print("movie " + path)
        with open(path, "rb") as f:
            data = f.read()
        try:
            r = walk(data)
        except zlib.error:
            r = {"skip": "bad zlib stream"}
        if "skip" in r:
            print("skip")
            continue
        print("frames %d" % r["frames"])
        for i, code in r["ids"]:
            print("id %d %d" % (i, code))
        for frame, text in r["labels"]:
            print("label %d %s" % (frame, text))
        for stream, bodies in r["videos"].items():
            for digest in bodies:
                print("video %d %s" % (stream, digest))


if __name__ == "__main__":
    main()
