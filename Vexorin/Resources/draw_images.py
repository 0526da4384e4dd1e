#!/usr/bin/python3
"""Draws the window images of the resource folder (our own artwork):
python3 draw_images.py writes them beside this script."""
import math
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_PLAIN = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SCALE = 4  # drawn large, then reduced for smooth edges


def emblem(draw, cx, cy, r, fill, edge):
    """A V of two strokes in a ring."""
    draw.ellipse([cx - r, cy - r, cx + r, cy + r], outline=edge, width=max(2, int(r // 9)))
    w = r * 0.62
    pts = [(cx - w, cy - w * 0.8), (cx - w * 0.45, cy - w * 0.8), (cx, cy + w * 0.45),
           (cx + w * 0.45, cy - w * 0.8), (cx + w, cy - w * 0.8), (cx + w * 0.12, cy + w),
           (cx - w * 0.12, cy + w)]
    draw.polygon(pts, fill=fill)


def splash():
    w, h = 480 * SCALE, 300 * SCALE
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    grad = Image.new("RGBA", (w, h))
    gd = ImageDraw.Draw(grad)
    for y in range(h):
        t = y / h
        gd.line([(0, y), (w, y)], fill=(int(22 + 30 * t), int(38 + 40 * t), int(74 + 70 * t), 255))
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, w - 1, h - 1], radius=18 * SCALE, fill=255)
    img.paste(grad, (0, 0), mask)
    stripes = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    sd = ImageDraw.Draw(stripes)
    for i in range(6):
        x = w * 0.70 + i * 30 * SCALE
        sd.line([(x, h), (x + 120 * SCALE, 0)], fill=(255, 255, 255, 16), width=8 * SCALE)
    img = Image.alpha_composite(img, Image.composite(stripes, Image.new("RGBA", (w, h), (0, 0, 0, 0)), mask))
    d = ImageDraw.Draw(img)
    emblem(d, 118 * SCALE, 150 * SCALE, 66 * SCALE, (255, 196, 64, 255), (255, 255, 255, 230))
    title = ImageFont.truetype(FONT, 54 * SCALE)
    sub = ImageFont.truetype(FONT_PLAIN, 17 * SCALE)
    d.text((206 * SCALE, 102 * SCALE), "Vexorin", font=title, fill=(255, 255, 255, 255))
    d.text((210 * SCALE, 176 * SCALE), "SWF decompiler and converter", font=sub, fill=(200, 214, 240, 255))
    img = img.resize((480, 300), Image.LANCZOS)
    img.save(os.path.join(HERE, "VexorinSplash.png"), optimize=True)


def icon(name, paint):
    s = 32 * SCALE
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    paint(ImageDraw.Draw(img), s)
    img.resize((32, 32), Image.LANCZOS).save(os.path.join(HERE, name + ".png"), optimize=True)


def general(d, s):
    c, r = s / 2, s * 0.30
    teeth = []
    for i in range(16):
        a = i * math.pi / 8
        rr = s * 0.46 if i % 2 == 0 else r
        teeth.append((c + rr * math.cos(a), c + rr * math.sin(a)))
    d.polygon(teeth, fill=(96, 108, 128, 255))
    d.ellipse([c - r, c - r, c + r, c + r], fill=(120, 134, 156, 255))
    d.ellipse([c - s * 0.12, c - s * 0.12, c + s * 0.12, c + s * 0.12], fill=(0, 0, 0, 0))


def export_fla(d, s):
    d.rounded_rectangle([s * 0.1, s * 0.08, s * 0.72, s * 0.92], radius=s * 0.06, fill=(220, 60, 48, 255))
    f = ImageFont.truetype(FONT, int(s * 0.36))
    d.text((s * 0.2, s * 0.28), "F", font=f, fill=(255, 255, 255, 255))
    d.polygon([(s * 0.6, s * 0.42), (s * 0.8, s * 0.42), (s * 0.8, s * 0.3), (s * 0.98, s * 0.52),
               (s * 0.8, s * 0.74), (s * 0.8, s * 0.62), (s * 0.6, s * 0.62)], fill=(40, 150, 70, 255))


def action(d, s):
    f = ImageFont.truetype(FONT, int(s * 0.8))
    d.text((s * 0.12, s * 0.0), "{", font=f, fill=(40, 96, 200, 255))
    d.text((s * 0.56, s * 0.0), "}", font=f, fill=(40, 96, 200, 255))
    d.ellipse([s * 0.42, s * 0.44, s * 0.58, s * 0.6], fill=(40, 96, 200, 255))


def snapshot(d, s):
    d.rounded_rectangle([s * 0.06, s * 0.26, s * 0.94, s * 0.84], radius=s * 0.08, fill=(60, 64, 72, 255))
    d.rectangle([s * 0.34, s * 0.16, s * 0.62, s * 0.28], fill=(60, 64, 72, 255))
    d.ellipse([s * 0.3, s * 0.34, s * 0.7, s * 0.74], fill=(200, 210, 224, 255))
    d.ellipse([s * 0.4, s * 0.44, s * 0.6, s * 0.64], fill=(40, 80, 140, 255))


if __name__ == "__main__":
    splash()
    icon("General", general)
    icon("Export FLA", export_fla)
    icon("Action", action)
    icon("Snapshot", snapshot)
    icon("Vexorin", lambda d, s: emblem(d, s / 2, s / 2, s * 0.44, (255, 196, 64, 255), (40, 60, 110, 255)))
