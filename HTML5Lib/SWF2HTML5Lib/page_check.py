#!/usr/bin/python3
"""Reads back an HTML5 page written by `vexorin html5` with Python's json module.

page_check.py PAGE [REPORT_LINE]
Checks the page's frame, that the movie JSON between "var data =" and
"</script>" parses, that the root has its keys, that every definition of "tg"
and every step of a timeline has a known "tp" with the keys of its kind, and,
when given, that the console line parses with "width", "h" and "notsupport".
Prints "ok" and exits 0, or prints the first fault and exits 1.
"""
import json
import sys

HEAD = ('\ufeff<!DOCTYPE HTML><html><head><style>*{margin:0;padding:0;}</style>'
        '<meta charset="utf-8" /><title></title></head><body style="overflow:hidden;">'
        '<script>var data =')
ROOT = {"Bg": str, "FV": str, "Fc": str, "Fh": str, "Fr": (int, float), "Ft": dict, "Fw": str,
        "Mf": dict, "tg": list}
# Definitions: the keys each kind always has, and those it may have.
DEFS = {
    2: ({"tp", "id"}, {"Fs", "Ls", "pt"}),
    39: ({"tp", "id", "Fc", "Sf"}, set()),
    10: ({"tp", "id", "nm", "fo", "us"}, set()),
    11: ({"tp", "id", "tf", "rs"}, {"bd", "align", "leftmargin", "rightmargin", "indent", "lineheight",
                                    "wordwarp", "password", "tt"}),
    7: ({"tp", "id", "rc", "ac"}, set()),
    14: ({"tp", "id", "da"}, set()),
}
STEPS = {
    5: ({"tp", "d", "remove"}, set()),
    26: ({"tp", "d", "id"}, {"rp", "cx", "opacity", "cD", "na", "ma", "fl"}),
    43: ({"tp", "labelname"}, set()),
    14: ({"tp", "id"}, {"sp"}),
    1: ({"tp"}, {"ac"}),
}


class Fault(Exception):
    pass


def keys_of(obj, table, where):
    if not isinstance(obj, dict) or obj.get("tp") not in table:
        raise Fault("%s: unknown kind %r" % (where, obj.get("tp") if isinstance(obj, dict) else obj))
    must, may = table[obj["tp"]]
    have = set(obj)
    if not must <= have:
        raise Fault("%s: missing %s" % (where, sorted(must - have)))
    if not have <= must | may:
        raise Fault("%s: unexpected %s" % (where, sorted(have - must - may)))


def check_steps(steps, where):
    if not isinstance(steps, list):
        raise Fault(where + ": steps are not a list")
    for k, step in enumerate(steps):
        keys_of(step, STEPS, "%s step %d" % (where, k))


def check_numbers(value, where):
    """No number is inf or nan (json reads 1e+9999 as inf)."""
    if isinstance(value, float) and (value != value or value in (float("inf"), float("-inf"))):
        raise Fault(where + ": number out of range")
    if isinstance(value, dict):
        for k, v in value.items():
            check_numbers(v, where)
    elif isinstance(value, list):
        for v in value:
            check_numbers(v, where)


def check_page(text):
    if not text.startswith(HEAD):
        raise Fault("page head differs")
    end = text.find("</script>", len(HEAD))
    if end < 0:
        raise Fault("no end of the data script")
    data = json.loads(text[len(HEAD):end])
    tail = text[end:]
    if not (tail.startswith('</script><script src="') and tail.endswith('"></script></body></html>')):
        raise Fault("page tail differs")
    for key, kind in ROOT.items():
        if not isinstance(data.get(key), kind):
            raise Fault("root key %s missing or of the wrong type" % key)
    if set(data["Ft"]) != {"xi", "xm", "yi", "ym"}:
        raise Fault("Ft keys")
    if data["Mf"].get("tp") != 39:
        raise Fault("Mf is not a timeline")
    check_steps(data["Mf"].get("Sf"), "Mf")
    for k, entry in enumerate(data["tg"]):
        keys_of(entry, DEFS, "tg %d" % k)
        if entry["tp"] == 39:
            check_steps(entry["Sf"], "tg %d" % k)
    check_numbers(data, "data")
    return data


def check_report(line):
    report = json.loads(line)
    if set(report) != {"width", "h", "notsupport"}:
        raise Fault("report keys %s" % sorted(report))


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2])
        return 2
    try:
        with open(argv[1], encoding="utf-8") as f:
            check_page(f.read())
        if len(argv) == 3:
            check_report(argv[2])
    except (Fault, ValueError, OSError) as e:
        print("%s: %s" % (argv[1], e))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
