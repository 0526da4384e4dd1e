#!/usr/bin/python3
"""Checks the areas of boolean operation results against shapely.

    v2_boolean_areas.py CASES.txt

Per case: "C NAME OP" (OP 0 subtract, 1 intersect, 2 union), rings of the
first operand as "A X Y X Y ...", of the second as "B ...", then
"R AREA2", twice the result's area as the geometry library sees it. An
operand is the even-odd region of its rings. Prints each case whose area
differs by more than the snap rounding can explain; exits 1 when any does."""
import sys

from shapely.geometry import Polygon


def region(rings):
    out = None
    for ring in rings:
        poly = Polygon(ring).buffer(0)
        out = poly if out is None else out.symmetric_difference(poly)
    return out if out is not None else Polygon()


def check(case):
    name, op = case['name'], case['op']
    a, b = region(case['A']), region(case['B'])
    want = (a.difference(b), a.intersection(b), a.union(b))[op].area
    got = case['R'] / 2.0
    # Snapping moves each point by under a twip: the area may move by about
    # the outline's length.
    slack = 2.0 * (a.boundary.length + b.boundary.length) + 4.0
    if abs(want - got) > slack:
        print('%s op %d: area %.1f, shapely %.1f' % (name, op, got, want))
        return False
    return True


def main():
    cases, case = [], None
    with open(sys.argv[1]) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == 'C':
                case = {'name': words[1], 'op': int(words[2]), 'A': [], 'B': [], 'R': 0}
                cases.append(case)
            elif words[0] in ('A', 'B'):
                v = [int(w) for w in words[1:]]
                case[words[0]].append(list(zip(v[0::2], v[1::2])))
            elif words[0] == 'R':
                case['R'] = int(words[1])
    bad = sum(0 if check(c) else 1 for c in cases)
    print('%d cases, %d differ' % (len(cases), bad))
    return 1 if bad or not cases else 0


if __name__ == '__main__':
    sys.exit(main())
