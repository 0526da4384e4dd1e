#!/usr/bin/python3
"""Evaluates XPath expressions on an XML file and compares the results.

usage: xpath_check.py FILE XPATH EXPECTED [XPATH EXPECTED]...

A node-set result is the string values of its nodes joined by "|"; a number
is printed without a trailing ".0". Exit 0 when every result matches, 1
with the differences on stdout otherwise.
"""
import sys
from lxml import etree


def text_of(result):
    if isinstance(result, list):
        parts = []
        for node in result:
            parts.append(node if isinstance(node, str) else (node.text or ""))
        return "|".join(parts)
    if isinstance(result, float):
        return str(int(result)) if result.is_integer() else str(result)
    return str(result)


def main():
    path, pairs = sys.argv[1], sys.argv[2:]
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xef\xbb\xbf"):
        print("no byte-order mark")
        return 1
    tree = etree.fromstring(data[3:])
    bad = 0
    for xpath, expected in zip(pairs[0::2], pairs[1::2]):
        got = text_of(tree.xpath(xpath))
        if got != expected:
            print(f"{xpath}: got {got!r}, expected {expected!r}")
            bad += 1
    return 1 if bad else 0


sys.exit(main())
