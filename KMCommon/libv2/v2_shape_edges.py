#!/usr/bin/python3
"""Dumps the edges of every DefineShape record of SWF movies as plain text,
read apart from the C++ parser through the shape parse of the shape tests,
for the planar geometry tests.

    v2_shape_edges.py MOVIE.swf...

Per shape: "S OFFSET FILE", then one line per edge, in twips:
"L X0 Y0 X1 Y1" or "Q X0 Y0 CX CY X1 Y1". Shapes whose records run past
their bytes are left out."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'VAVIza', 'CSWFLib'))
from shape_counts import shape, shape_tags  # noqa: E402


def main():
    out = []
    for path in sys.argv[1:]:
        try:
            tags = list(shape_tags(path))
        except Exception:  # a movie the walk cannot read gives no shapes
            continue
        for offset, data, body, version in tags:
            edges = []
            try:
                shape(data, body, version, edges)
            except (IndexError, EOFError):
                continue
            out.append('S %d %s' % (offset, path))
            for kind, *points in edges:
                out.append(kind + ' ' + ' '.join('%d %d' % p for p in points))
    sys.stdout.write('\n'.join(out) + ('\n' if out else ''))


if __name__ == '__main__':
    main()
