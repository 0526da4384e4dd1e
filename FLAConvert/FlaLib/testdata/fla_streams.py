#!/usr/bin/python3
"""Reads compound documents back with olefile, apart from the writer.

  fla_streams.py extract DOC STREAM OUT   copy one stream's bytes to OUT
  fla_streams.py dump DOC DIR             every stream to DIR/<name>, and
                                          DIR/listing: "name<TAB>size" lines
"""
import os
import sys

import olefile


def dump(doc, folder):
    lines = []
    with olefile.OleFileIO(doc) as ole:
        for path in ole.listdir(streams=True, storages=False):
            name = "/".join(path)
            data = ole.openstream(path).read()
            if len(data) != ole.get_size(path):
                sys.stderr.write("%s: read %d of %d bytes\n" % (name, len(data), ole.get_size(path)))
                return 1
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
            lines.append("%s\t%d\n" % (name, len(data)))
    with open(os.path.join(folder, "listing"), "w") as out:
        out.writelines(sorted(lines))
    return 0


def main(argv):
    if len(argv) >= 5 and argv[1] == "extract":
        with olefile.OleFileIO(argv[2]) as ole:
            data = ole.openstream(argv[3]).read()
        with open(argv[4], "wb") as out:
            out.write(data)
        return 0
    if len(argv) >= 4 and argv[1] == "dump":
        return dump(argv[2], argv[3])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
