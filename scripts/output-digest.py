#!/usr/bin/python3
"""Prints one digest line per command run over every movie of a folder:
info, tree, code in every mode (plain and --html), model (plain and
--tweens), the svg and html5 documents and extract of every tree item. Two builds are equal in output when their digests are equal:

  scripts/output-digest.py OLD_VEXORIN FIXTURES > old.txt
  scripts/output-digest.py NEW_VEXORIN FIXTURES > new.txt
  diff old.txt new.txt
"""
import hashlib
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

CODE_MODES = [[], ["--pcode"], ["--raw"]]


def digest(data):
    return hashlib.sha1(data).hexdigest()[:16]


def run(binary, args, cwd):
    try:
        p = subprocess.run([binary] + args, cwd=cwd, capture_output=True, timeout=300)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return "timeout", b"", b""


def tree_paths(text):
    """Item paths from the indented tree: the root line is left out."""
    paths, stack = [], []
    for line in text.decode("utf-8", "replace").splitlines()[1:]:
        name = line.lstrip(" ")
        depth = (len(line) - len(name)) // 2
        stack = stack[: depth - 1] + [name]
        paths.append("/".join(stack))
    return paths


def read_and_remove(path):
    data = b""
    if os.path.exists(path):
        with open(path, "rb") as f:
            data = f.read()
        os.unlink(path)
    return data


def one_movie(binary, root, movie):
    rel = os.path.relpath(movie, root)
    lines = []
    with tempfile.TemporaryDirectory() as cwd:
        link = os.path.join(cwd, "movie.swf")
        os.symlink(os.path.abspath(movie), link)

        def record(label, args):
            rc, out, err = run(binary, args, cwd)
            lines.append(f"{rel} | {label} | {rc} {digest(out)} {digest(err)}")
            return rc, out

        record("info", ["info", "movie.swf"])
        _, tree = record("tree", ["tree", "movie.swf"])
        for mode in CODE_MODES:
            for html in ([], ["--html"]):
                record("code " + " ".join(mode + html), ["code", "movie.swf"] + mode + html)
        record("model", ["model", "movie.swf"])
        record("model --tweens", ["model", "movie.swf", "--tweens"])
        for command, out_name in (("svg", "o.svg"), ("html5", "o.html")):
            rc, _, err = run(binary, [command, "movie.swf", "--out", out_name], cwd)
            lines.append(f"{rel} | {command} | {rc} {digest(read_and_remove(os.path.join(cwd, out_name)))} {digest(err)}")
        for path in tree_paths(tree):
            rc, _, err = run(binary, ["extract", "movie.swf", "--item", path, "--out", "o.swf"], cwd)
            data = read_and_remove(os.path.join(cwd, "o.swf"))
            lines.append(f"{rel} | extract {path} | {rc} {digest(data)} {digest(err)}")
    return lines


def main():
    binary, root = os.path.abspath(sys.argv[1]), sys.argv[2]
    movies = sorted(
        os.path.join(d, f) for d, _, fs in os.walk(root) for f in fs if f.lower().endswith(".swf"))
    jobs = int(os.environ.get("JOBS", "4"))
    with ThreadPoolExecutor(jobs) as pool:
        for lines in pool.map(lambda m: one_movie(binary, root, m), movies):
            for line in lines:
                print(line)


main()
