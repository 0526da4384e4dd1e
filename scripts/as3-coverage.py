#!/usr/bin/env python3
"""How much of the ActionScript 3 sources `vexorin code` gives back.

Over every fixture folder with *.as sources beside a movie that holds
ActionScript 3 blocks: the share of the sources' string literals (those the
movie holds) that appear in the decompiled code, the items with unbalanced
braces, and how often `&&` and `||` appear in the sources and in the output.
Not a test: it prints figures.

  scripts/as3-coverage.py [VEXORIN] [FOLDER] [--list]

VEXORIN defaults to the release build, FOLDER to the shared corpus. --list
prints every literal that is missing.
"""
import lzma
import os
import re
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "Platform", "testsupport"))
from swf_movie import Records, inflate, skip_rect  # noqa: E402

ABC_TAGS = (72, 82)


def movie_body(data):
    """The uncompressed movie after the 8-byte header, or None."""
    if len(data) < 8:
        return None
    try:
        data = inflate(data)
    except (zlib.error, lzma.LZMAError):
        return None
    return None if data is None else data[8:]


def has_abc(body):
    """True when the top-level tag list holds a DoABC block, even one cut
    short by the end of the file."""
    if not body:
        return False
    # body starts at the frame rectangle; the rate and frame count follow it.
    tags = Records(body, skip_rect(body, 0) + 4)
    return any(r.code in ABC_TAGS for r in tags) or tags.cut in ABC_TAGS


STRING_RE = re.compile(r'"((?:[^"\\\n]|\\.)*)"|\'((?:[^\'\\\n]|\\.)*)\'')
COMMENT_RE = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "b": "\b", "f": "\f", "v": "\v", "0": "\0"}


def unescape(s):
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c == "\\" and i + 1 < len(s):
            n = s[i + 1]
            if n == "u" and re.match(r"[0-9a-fA-F]{4}", s[i + 2:i + 6]):
                out.append(chr(int(s[i + 2:i + 6], 16)))
                i += 6
                continue
            if n == "x" and re.match(r"[0-9a-fA-F]{2}", s[i + 2:i + 4]):
                out.append(chr(int(s[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append(ESCAPES.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def strip_comments(text):
    # Comments go, strings stay: a "//" inside a string is not a comment.
    out, pos = [], 0
    token = re.compile(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|//[^\n]*|/\*.*?\*/', re.S)
    for m in token.finditer(text):
        out.append(text[pos:m.start()])
        t = m.group(0)
        out.append(t if t[0] in "\"'" else " ")
        pos = m.end()
    out.append(text[pos:])
    return "".join(out)


def escape_like_output(s):
    out = []
    for ch in s:
        out.append({"\\": "\\\\", '"': '\\"', "\n": "\\n", "\r": "\\r", "\t": "\\t"}.get(ch, ch))
    return "".join(out)


IDENT_RE = re.compile(r"^[A-Za-z_$][A-Za-z0-9_$]*$")


def found(lit, out):
    esc = escape_like_output(lit)
    if '"' + esc + '"' in out or "'" + esc + "'" in out:
        return True
    # A literal used as a name (o["name"], a metadata value, a namespace URI)
    # may come back without quotes.
    if IDENT_RE.match(lit):
        return re.search(r"(?<![A-Za-z0-9_$])" + re.escape(lit) + r"(?![A-Za-z0-9_$])", out) is not None
    return len(lit) >= 4 and esc in out


def count_logic(code):
    """&& and || outside string literals."""
    code = re.sub(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', '""', code)
    return code.count("&&") + code.count("||")


def unbalanced_items(out):
    bad = []
    for block in re.split(r"^// ---- ", out, flags=re.M)[1:]:
        name, _, code = block.partition("\n")
        code = strip_comments(code)
        code = re.sub(r'"(?:[^"\\\n]|\\.)*"', '""', code)
        # Regular expression literals hold braces of their own.
        code = re.sub(r'([(,=:]\s*)/(?:[^/\\\n]|\\.)+/[a-z]*', r'\1//', code)
        if code.count("{") != code.count("}"):
            bad.append(name)
    return bad


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    listing = "--list" in sys.argv
    binary = args[0] if args else os.path.join(ROOT, "build/release/Vexorin/vexorin")
    folder = args[1] if len(args) > 1 else os.path.join(ROOT, "..", "shared", "fixtures", "corpus")
    total = hit = movies = 0
    src_logic = out_logic = 0
    unbalanced = []
    for dirpath, _, files in sorted(os.walk(folder)):
        sources = [f for f in files if f.endswith(".as")]
        swfs = [f for f in files if f.lower().endswith(".swf")]
        if not sources or not swfs:
            continue
        for swf in swfs:
            path = os.path.join(dirpath, swf)
            with open(path, "rb") as fh:
                body = movie_body(fh.read())
            if not has_abc(body):
                continue
            movies += 1
            try:
                run = subprocess.run([binary, "code", path], capture_output=True, timeout=300)
                out = run.stdout.decode("utf-8", "replace")
            except subprocess.TimeoutExpired:
                out = ""
            literals = set()
            logic = 0
            for src in sources:
                with open(os.path.join(dirpath, src), encoding="utf-8", errors="replace") as fh:
                    text = strip_comments(fh.read())
                logic += count_logic(text)
                for m in STRING_RE.finditer(text):
                    lit = unescape(m.group(1) if m.group(1) is not None else m.group(2))
                    if lit and lit.encode("utf-8", "surrogatepass") in body:
                        literals.add(lit)
            src_logic += logic
            # Only the items the sources beside the movie declare: a class named
            # like a source file, or a script's own code.
            stems = {os.path.splitext(f)[0] for f in sources}
            for block in re.split(r"^// ---- ", out, flags=re.M)[1:]:
                name, _, code = block.partition("\n")
                last = name.rsplit("/", 1)[-1]
                if last in stems or last.startswith("script "):
                    out_logic += count_logic(strip_comments(code))
            for lit in sorted(literals):
                total += 1
                if found(lit, out):
                    hit += 1
                elif listing:
                    print(f"missing: {os.path.relpath(path, folder)}: {lit!r}")
            unbalanced += [f"{os.path.relpath(path, folder)}: {n}" for n in unbalanced_items(out)]
    share = 100.0 * hit / total if total else 0.0
    print(f"movies: {movies}")
    print(f"literals: {hit} of {total} appear ({share:.1f}%)")
    print(f"&& and ||: sources {src_logic}, output of the items the sources declare {out_logic}")
    print(f"items with unbalanced braces: {len(unbalanced)}")
    for item in unbalanced[:50]:
        print(f"  {item}")


if __name__ == "__main__":
    main()
