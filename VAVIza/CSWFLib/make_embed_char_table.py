#!/usr/bin/python3
"""Writes kroEmbedCharTable.cpp: the character ranges a text can choose for
embedding. The CJK rows are the repertoires of legacy code pages, decoded
through the C library's iconv and kept to each row's bounds and scripts; the
other rows are fixed ranges.

Run from anywhere: /usr/bin/python3 make_embed_char_table.py [OUT.cpp]
Prints one line per row: row, ranges, codes.
"""
import ctypes
import ctypes.util
import os
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]


def decoder(charset):
    cd = libc.iconv_open(b"UTF-32LE", charset.encode())
    if cd in (None, ctypes.c_void_p(-1).value):
        sys.exit("iconv knows no " + charset)

    def decode(seq):
        libc.iconv(cd, None, None, None, None)  # reset the shift state
        inbuf = ctypes.create_string_buffer(seq, len(seq))
        outbuf = ctypes.create_string_buffer(16)
        inp = ctypes.c_char_p(ctypes.addressof(inbuf))
        outp = ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft = ctypes.c_size_t(len(seq))
        outleft = ctypes.c_size_t(16)
        r = libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
        if r == ctypes.c_size_t(-1).value or inleft.value != 0 or outleft.value != 12:
            return None
        return int.from_bytes(outbuf.raw[:4], "little")

    return decode


def repertoire(charset, leads, trails=range(0x40, 0xFF)):
    """Code points of the single bytes 0-7F and the double bytes lead x trail."""
    decode = decoder(charset)
    out = set(range(0x80))
    for lead in leads:
        for trail in trails:
            c = decode(bytes([lead, trail]))
            if c is not None and c <= 0xFFFF:
                out.add(c)
    return out


def within(codes, spans):
    return {c for c in codes if any(a <= c <= b for a, b in spans)}


def ranges_of(codes):
    out = []
    for c in sorted(codes):
        if out and out[-1][0] + out[-1][1] == c:
            out[-1][1] += 1
        else:
            out.append([c, 1])
    return out


def fixed(*spans):
    codes = set()
    for s in spans:
        a, b = s if isinstance(s, tuple) else (s, s)
        codes.update(range(a, b + 1))
    return codes


LATIN = [(0x00A0, 0x024F)]
GREEK = [(0x0370, 0x03FF)]
CYRILLIC = [(0x0400, 0x04FF)]
PUNCT = [(0x2010, 0x2027), (0x2030, 0x203B)]

ROWS = {}  # row -> (nominal count, codes)
ROWS[0] = (26, fixed((0x41, 0x5A)))
ROWS[1] = (26, fixed((0x61, 0x7A)))
ROWS[2] = (11, fixed(0x2E, (0x30, 0x39)))
ROWS[3] = (52, fixed((0x20, 0x2F), (0x3A, 0x60), (0x7B, 0x7E), 0x2C6, 0x2DC, (0x2013, 0x2014), (0x2018, 0x201A),
                     (0x201C, 0x201E), (0x2020, 0x2022), 0x2026, 0x2030, (0x2039, 0x203A), 0x20AC, 0x2122))
ROWS[4] = (95, fixed((0x20, 0x7E)))


def simplified_chinese():
    # GB 2312 (EUC-CN): rows A1-F7.
    codes = repertoire("EUC-CN", range(0xA1, 0xF8), range(0xA1, 0xFF))
    return within(codes, [(0x00B7, 0x00B7), (0x2014, 0x2014), (0x2018, 0x2019), (0x201C, 0x201D), (0x2026, 0x2026),
                          (0x3000, 0x303F), (0x4E00, 0x9FA0), (0xFF01, 0xFF60), (0xFFE5, 0xFFE5)])


def traditional_chinese_level1():
    # Big5 symbols (A1-A3) and the frequent ideographs (A440-C67E).
    decode = decoder("BIG5")
    codes = set(range(0x80))
    for lead in range(0xA1, 0xC7):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            if lead == 0xC6 and trail > 0x7E:
                break
            c = decode(bytes([lead, trail]))
            if c is not None:
                codes.add(c)
    return within(codes, [(0x0028, 0x0029), (0x0085, 0x0085), (0x00B7, 0x00B7), (0x2010, 0x201E), (0x2024, 0x2026),
                          (0x25CB, 0x25CB), (0x3000, 0x301E), (0x4E00, 0x9F9C), (0xFE30, 0xFE6B), (0xFF01, 0xFF5E),
                          (0xFFE5, 0xFFE5)])


def traditional_chinese_all():
    codes = repertoire("BIG5-HKSCS", range(0x81, 0xFF)) | repertoire("CP950", range(0x81, 0xFF))
    return within(codes, [(0x0000, 0x007F)] + LATIN + GREEK + CYRILLIC +
                  [(0x3100, 0x312F), (0x3041, 0x3096), (0x30A1, 0x30FA), (0x3400, 0x4DBF), (0x4E00, 0x9FFF),
                   (0xE000, 0xF7EE), (0xF907, 0xF907), (0xFA0C, 0xFA0D), (0xFE30, 0xFE6B), (0xFF01, 0xFF3D),
                   (0xFF3F, 0xFF3F), (0xFF41, 0xFF5E), (0xFFE0, 0xFFE5), (0xFFED, 0xFFED)])


def korean():
    # KS X 1001 (EUC-KR) without its hanja.
    codes = repertoire("EUC-KR", range(0xA1, 0xFE), range(0xA1, 0xFF))
    return within(codes, [(0x0000, 0x007F), (0x00A1, 0x00FF)] + GREEK + CYRILLIC +
                  [(0x2010, 0x2312), (0x2460, 0x27FF), (0x3000, 0x303F), (0x3131, 0x318E), (0x3200, 0x33FF),
                   (0xAC00, 0xD7A3), (0xFF01, 0xFF5E), (0xFFE0, 0xFFE3), (0xFFE5, 0xFFE6)])


def japanese_level1():
    # JIS X 0208 symbols (Shift-JIS 81-82) and level-1 kanji (889F-9872).
    decode = decoder("SHIFT_JIS")
    codes = set()
    trails = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))
    for lead in [0x81, 0x82] + list(range(0x88, 0x99)):
        for trail in trails:
            if (lead == 0x88 and trail < 0x9F) or (lead == 0x98 and trail > 0x72):
                continue
            c = decode(bytes([lead, trail]))
            if c is not None:
                codes.add(c)
    kana = {0x309D, 0x309E, 0x30FD, 0x30FE, 0x3005}
    return {c for c in codes
            if (0x00A7 <= c <= 0x33FF and not (0x3041 <= c <= 0x30FF and c not in kana) and not (0x0391 <= c <= 0x04FF))
            or 0x4E00 <= c <= 0x9F8D or c == 0xFF01 or 0xFF03 <= c <= 0xFF06 or 0xFF08 <= c <= 0xFF5E
            or 0xFFE0 <= c <= 0xFFE3 or c == 0xFFE5}


def japanese_all():
    codes = repertoire("CP932", list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)))
    decode = decoder("CP932")
    for b in range(0xA1, 0xE0):  # half-width katakana
        c = decode(bytes([b]))
        if c is not None:
            codes.add(c)
    return within(codes, [(0x0000, 0x007F), (0x00A7, 0x0390)] + [(0x0391, 0x03A1), (0x03A3, 0x03A9), (0x03B1, 0x03C1),
                          (0x03C3, 0x03C9)] + CYRILLIC + [(0x2010, 0x33FF), (0x4E00, 0x9FFF), (0xF929, 0xF929),
                          (0xF9DC, 0xF9DC), (0xFA0E, 0xFA2D), (0xFF01, 0xFF5E), (0xFF61, 0xFF9F), (0xFFE0, 0xFFE5)])


ROWS[5] = (13746, simplified_chinese())
ROWS[6] = (5609, traditional_chinese_level1())
ROWS[7] = (18439, traditional_chinese_all())
ROWS[8] = (21664, fixed(0xB7, 0x2014, (0x2018, 0x2019), (0x201C, 0x201D), 0x2026, (0x3000, 0x303F), (0x3105, 0x312C),
                        (0x31A0, 0x31BF), (0x4E00, 0x9FAF), (0xF900, 0xFAFF), (0xFF01, 0xFF60), 0xFFE5))
ROWS[9] = (3454, korean())
ROWS[10] = (11772, fixed((0x20, 0x7E), (0x1100, 0x11F9), (0x3000, 0x303F), (0x3131, 0x318E), 0x327F, (0xAC00, 0xD7A3),
                         (0xFF01, 0xFF60)))
ROWS[11] = (318, fixed((0x3000, 0x303F), (0x3041, 0x30FF), (0xFF61, 0xFF9F)))
ROWS[12] = (3174, japanese_level1())
ROWS[13] = (7517, japanese_all())
GENERAL = [(0x2000, 0x206F), (0x20A0, 0x20CF), (0x2100, 0x2183)]
ROWS[14] = (91, fixed((0x0E01, 0x0E5B)))
ROWS[15] = (128, fixed((0x0900, 0x097F)))
ROWS[16] = (387, fixed((0x00A1, 0x00FF), *GENERAL))
ROWS[17] = (548, fixed((0x0100, 0x01FF), *GENERAL))
ROWS[18] = (500, fixed((0x0180, 0x024F), *GENERAL))
ROWS[19] = (548, fixed((0x1E00, 0x1EFF), *GENERAL))
ROWS[20] = (674, fixed((0x0374, 0x03F2), (0x1F00, 0x1FFE), *GENERAL))
ROWS[21] = (499, fixed((0x0400, 0x04CE), *GENERAL))
ROWS[22] = (101, fixed((0x0530, 0x058F), (0xFB13, 0xFB17)))
ROWS[23] = (1088, fixed((0x0600, 0x06FF), (0xFB50, 0xFDFF), (0xFE70, 0xFEFF)))
ROWS[24] = (423, fixed((0x05B0, 0x05FF), *GENERAL, (0xFB1D, 0xFB4F)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "kroEmbedCharTable.cpp")
    lines = ["// Generated by make_embed_char_table.py; do not edit.",
             '#include "VAVIza/CSWFLib/kroFont.h"', "", "namespace {", ""]
    for row in range(25):
        rs = ranges_of(ROWS[row][1])
        print("row %d: %d ranges, %d codes" % (row, len(rs), len(ROWS[row][1])))
        lines.append("const kroCharRange kRow%d[] = {" % row)
        for i in range(0, len(rs), 6):
            lines.append("    " + " ".join("{0x%04X, %d}," % (a, n) for a, n in rs[i:i + 6]))
        lines.append("};")
    lines += ["", "}  // namespace", "", "const kroEmbedCharRow ext_EmbedCharTable[kroEmbedCharRowCount] = {"]
    for row in range(25):
        lines.append("    {%d, %d, kRow%d}," % (ROWS[row][0], len(ranges_of(ROWS[row][1])), row))
    lines.append("};")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


main()
