#!/usr/bin/env python3
"""Draws the program's icon at the hicolor theme sizes: a blue tile, a white
sheet with an orange brush stroke, and a pencil across it. Standard library
only; run it from anywhere:  python3 draw_app_icon.py [out_dir]"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def rounded_box(x, y, x0, y0, x1, y1, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
    out = math.hypot(max(dx, 0.0), max(dy, 0.0))
    return out + min(max(dx, dy), 0.0) - r


def over(dst, src, a):
    """Puts colour src with coverage a over the premultiplied pixel dst."""
    return [s * a + d * (1 - a) for s, d in zip(src + [1.0], dst)]


def hexcol(h):
    return [int(h[i:i + 2], 16) / 255 for i in (1, 3, 5)]


BG_TOP, BG_BOTTOM = hexcol("#4263EB"), hexcol("#1B2A6B")
SHEET = hexcol("#FFFFFF")
STROKE = hexcol("#FF7A2F")
BODY, WOOD, LEAD, ERASER = hexcol("#F5C542"), hexcol("#E9C08F"), hexcol("#2B2B2B"), hexcol("#F08CA0")

# The pencil's frame: from its end (top right) towards its point (lower middle).
P0 = (0.86, 0.14)
ANGLE = math.radians(135)
AX, AY = math.cos(ANGLE), math.sin(ANGLE)
LENGTH, TIP, HALF = 0.46, 0.14, 0.075


def sample(x, y):
    """Premultiplied RGBA of the icon at the unit-square point (x, y)."""
    px = [0.0, 0.0, 0.0, 0.0]
    if rounded_box(x, y, 0.04, 0.04, 0.96, 0.96, 0.2) < 0:
        t = y
        px = over(px, [a * (1 - t) + b * t for a, b in zip(BG_TOP, BG_BOTTOM)], 1.0)
    if rounded_box(x, y, 0.17, 0.17, 0.83, 0.83, 0.05) < 0:
        px = over(px, SHEET, 1.0)
    # A brush stroke: a sine band that swells in its middle.
    if 0.24 < x < 0.76:
        s = (x - 0.24) / 0.52
        mid = 0.60 + 0.09 * math.sin(2 * math.pi * s)
        half = 0.075 * math.sin(math.pi * s) ** 0.7
        if abs(y - mid) < half:
            px = over(px, STROKE, 1.0)
    # The pencil, in its own frame: u along the axis, v across it.
    u = (x - P0[0]) * AX + (y - P0[1]) * AY
    v = -(x - P0[0]) * AY + (y - P0[1]) * AX
    if 0 <= u <= LENGTH and abs(v) < HALF:
        px = over(px, ERASER if u < 0.07 else BODY, 1.0)
    elif LENGTH < u <= LENGTH + TIP and abs(v) < HALF * (1 - (u - LENGTH) / TIP):
        px = over(px, LEAD if u > LENGTH + TIP * 0.6 else WOOD, 1.0)
    return px


def render(size):
    ss = 4 if size >= 64 else 6
    rows = []
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            acc = [0.0] * 4
            for sj in range(ss):
                for si in range(ss):
                    p = sample((i + (si + 0.5) / ss) / size, (j + (sj + 0.5) / ss) / size)
                    acc = [a + b for a, b in zip(acc, p)]
            a = acc[3] / (ss * ss)
            rgb = [c / acc[3] if acc[3] > 0 else 0 for c in acc[:3]]
            row += bytes(round(255 * min(max(c, 0), 1)) for c in rgb + [a])
        rows.append(bytes(row))
    return png(size, size, b"".join(rows))


def png(w, h, raw):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for size in SIZES:
        with open(os.path.join(out, "lorvane-%d.png" % size), "wb") as f:
            f.write(render(size))


if __name__ == "__main__":
    main()
