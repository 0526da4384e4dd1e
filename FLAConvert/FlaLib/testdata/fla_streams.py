#!/usr/bin/python3
"""Reads compound documents back with olefile, apart from the writer.

  fla_streams.py extract DOC STREAM OUT   copy one stream's bytes to OUT
  fla_streams.py list DOC OUT             one line per stream: name, size, SHA-256
"""
import hashlib
import sys

import olefile


def main(argv):
    if len(argv) >= 5 and argv[1] == "extract":
        with olefile.OleFileIO(argv[2]) as ole:
            data = ole.openstream(argv[3]).read()
        with open(argv[4], "wb") as out:
            out.write(data)
        return 0
    if len(argv) >= 4 and argv[1] == "list":
        lines = []
        with olefile.OleFileIO(argv[2]) as ole:
            for path in ole.listdir(streams=True, storages=False):
                name = "/".join(path)
                data = ole.openstream(path).read()
                if len(data) != ole.get_size(path):
                    return 1
                lines.append("%s\t%d\t%s\n" % (name, len(data), hashlib.sha256(data).hexdigest()))
        with open(argv[3], "w") as out:
            out.writelines(sorted(lines))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
