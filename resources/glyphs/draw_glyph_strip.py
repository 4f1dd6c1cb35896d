#!/usr/bin/env python3
"""Draws the tool glyph strip: 96 cells of 24 x 24 pixels, top to bottom in
the order of TzBGlyphType (resources/glyph_type.h), each picture about 16
pixels across in the middle of its cell. Per pixel the red byte is the
opacity, the green byte 255 minus the ink weight, blue 0. Standard library
only; run it from anywhere:  python3 draw_glyph_strip.py [out.png]
With --scale 2 the same pictures are drawn at twice the resolution (48 x 48
cells, glyph_strip@2x.png) for screens of device pixel ratio 2."""
import math
import os
import struct
import sys
import zlib

SCALE = 2 if '--scale' in sys.argv and sys.argv[sys.argv.index('--scale') + 1] == '2' else 1
CELL = 24 * SCALE
SS = 4  # supersamples per side


class Glyph:
    def __init__(self):
        self.a = [[0.0] * CELL for _ in range(CELL)]
        self.ink = [[0.0] * CELL for _ in range(CELL)]

    def _paint(self, inside, weight):
        for y in range(CELL):
            for x in range(CELL):
                n = 0
                for sy in range(SS):
                    for sx in range(SS):
                        # glyph coordinates: the 16-pixel picture spans 0..16
                        px = (x + (sx + 0.5) / SS) / SCALE - 4
                        py = (y + (sy + 0.5) / SS) / SCALE - 4
                        if inside(px, py):
                            n += 1
                if n:
                    c = n / (SS * SS)
                    self.a[y][x] = c + self.a[y][x] * (1 - c)
                    self.ink[y][x] = weight * c + self.ink[y][x] * (1 - c)

    def ink_(self, inside):
        self._paint(inside, 1.0)
        return self

    def paper(self, inside):
        self._paint(inside, 0.0)
        return self

    def rgb(self):
        out = bytearray()
        for y in range(CELL):
            for x in range(CELL):
                a = round(self.a[y][x] * 255)
                w = round(self.ink[y][x] / self.a[y][x] * 255) if self.a[y][x] > 0 else 0
                out += bytes((a, 255 - w, 0))
        return out


# ---- shapes: functions of a point in the 16-pixel picture ----

def seg(x0, y0, x1, y1, w=1.2):
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy or 1e-9

    def f(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / ll))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= w / 2
    return f


def poly_line(pts, w=1.2, closed=False):
    segs = [seg(*pts[i], *pts[i + 1], w) for i in range(len(pts) - 1)]
    if closed:
        segs.append(seg(*pts[-1], *pts[0], w))
    return lambda x, y: any(s(x, y) for s in segs)


def poly(pts):
    def f(x, y):
        inside = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside
    return f


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def ring(cx, cy, r, w=1.2):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2


def ell(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def ell_ring(cx, cy, rx, ry, w=1.2):
    outer, inner = ell(cx, cy, rx + w / 2, ry + w / 2), ell(cx, cy, rx - w / 2, ry - w / 2)
    return lambda x, y: outer(x, y) and not inner(x, y)


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def frame(x0, y0, x1, y1, w=1.2):
    # Lines on pixel centres, so thin frames stay crisp.
    x0, y0, x1, y1 = x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5
    o, i = box(x0 - w / 2, y0 - w / 2, x1 + w / 2, y1 + w / 2), box(x0 + w / 2, y0 + w / 2, x1 - w / 2, y1 - w / 2)
    return lambda x, y: o(x, y) and not i(x, y)


def dashed_frame(x0, y0, x1, y1):
    f = frame(x0, y0, x1, y1, 1.0)
    return lambda x, y: f(x, y) and (int(x + y) // 2) % 2 == 0


def union(*fs):
    return lambda x, y: any(f(x, y) for f in fs)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# A 3 x 5 digit font for the engine generations and the like.
DIGITS = {
    '1': ["010", "110", "010", "010", "111"],
    '4': ["101", "101", "111", "001", "001"],
    '5': ["111", "100", "111", "001", "111"],
    '+': ["000", "010", "111", "010", "000"],
    '-': ["000", "000", "111", "000", "000"],
    'X': ["101", "101", "010", "101", "101"],
    'Y': ["101", "101", "010", "010", "010"],
    'A': ["010", "101", "111", "101", "101"],
    'T': ["111", "010", "010", "010", "010"],
    'S': ["011", "100", "010", "001", "110"],
    'D': ["110", "101", "101", "101", "110"],
}


def text(s, x0, y0):
    cells = []
    for k, ch in enumerate(s):
        rows = DIGITS[ch]
        for r, row in enumerate(rows):
            for c, bit in enumerate(row):
                if bit == '1':
                    cells.append(box(x0 + k * 4 + c, y0 + r, x0 + k * 4 + c + 1, y0 + r + 1))
    return union(*cells)


def tag(s):
    """A small label at the bottom right, on a paper patch."""
    w = len(s) * 4 - 1
    return (box(16 - w - 1, 10, 16.5, 16.5), text(s, 16 - w, 11))


# ---- tool pictures ----

def pencil():
    return [(poly([(1, 15), (2, 11), (11, 2), (14, 5), (5, 14)]), 'p'),
            (poly_line([(1, 15), (2, 11), (11, 2), (14, 5), (5, 14), (1, 15)]), 'i'),
            (seg(2, 11, 5, 14), 'i'), (poly([(1, 15), (1.6, 12.6), (3.4, 14.4)]), 'i')]


def eraser():
    return [(poly([(1, 11), (8, 4), (14, 9), (7, 15)]), 'p'),
            (poly_line([(1, 11), (8, 4), (14, 9), (7, 15), (1, 11)]), 'i'),
            (poly([(1, 11), (4.5, 7.5), (10.5, 12.5), (7, 15)]), 'i')]


def brush():
    return [(seg(14, 2, 7, 9, 1.6), 'i'),
            (poly([(7, 7), (9, 9), (5, 14), (1, 15), (2, 11)]), 'i')]


def drop():
    return [(poly([(8, 1), (3.5, 9), (12.5, 9)]), 'i'), (disc(8, 10.5, 4.5), 'i'), (disc(6.5, 10, 1.2), 'p')]


def airbrush():
    return [(poly([(2, 6), (9, 6), (9, 10), (2, 10)]), 'i'), (seg(9, 8, 12, 8, 1.0), 'i'),
            (seg(5, 10, 5, 15, 1.6), 'i')] + [(disc(x, y, 0.7), 'i') for x, y in
                                             [(14, 5), (15, 8), (14, 11), (13, 7), (13, 9)]]


def blur():
    return [(disc(8, 8, 6.5), 'p'), (ring(8, 8, 6.5, 1.0), 'i'), (ring(8, 8, 4, 0.8), 'i'), (disc(8, 8, 1.5), 'i')]


def finger():
    return [(poly([(4, 15), (4, 6), (6, 2), (8, 2), (10, 6), (10, 15)]), 'p'),
            (poly_line([(4, 15), (4, 6), (6, 2), (8, 2), (10, 6), (10, 15)]), 'i'),
            (seg(5.5, 5, 8.5, 5, 0.9), 'i'), (seg(11, 12, 15, 8, 1.4), 'i')]


def spread():
    return [(disc(8, 8, 2.5), 'i')] + [(seg(8 + 4 * math.cos(a), 8 + 4 * math.sin(a),
                                            8 + 7 * math.cos(a), 8 + 7 * math.sin(a), 1.2), 'i')
                                       for a in [k * math.pi / 4 for k in range(8)]]


def flame():
    return [(poly([(8, 1), (13, 8), (12, 13), (8, 15), (4, 13), (3, 8), (6, 5), (7, 9)]), 'i'),
            (poly([(8, 8), (10, 11), (8, 14), (6, 11)]), 'p')]


def sun():
    return [(disc(8, 8, 3.5), 'p'), (ring(8, 8, 3.5), 'i')] + \
        [(seg(8 + 5 * math.cos(a), 8 + 5 * math.sin(a), 8 + 7.5 * math.cos(a), 8 + 7.5 * math.sin(a), 1.2), 'i')
         for a in [k * math.pi / 4 for k in range(8)]]


def with_tag(parts, s):
    p, t = tag(s)
    return parts + [(p, 'p'), (t, 'i')]


def locus():
    pts = [(1 + t * 14 / 30, 8 + 5 * math.sin(t / 30 * 2 * math.pi) * (1 - t / 60)) for t in range(31)]
    return [(poly_line(pts, 1.4), 'i')]


def curve():
    pts = [((1 - t) ** 2 * 1 + 2 * (1 - t) * t * 8 + t * t * 15, (1 - t) ** 2 * 14 + 2 * (1 - t) * t * -6 + t * t * 14)
           for t in [k / 30 for k in range(31)]]
    return [(poly_line(pts, 1.4), 'i'), (disc(1, 14, 1.3), 'i'), (disc(15, 14, 1.3), 'i')]


def hexagon(r=6.5):
    return [(8 + r * math.cos(a), 8 + r * math.sin(a)) for a in [k * math.pi / 3 + math.pi / 6 for k in range(6)]]


def lasso():
    pts = [(8 + 7 * math.cos(a) * (1 + 0.12 * math.sin(3 * a)), 7 + 5 * math.sin(a)) for a in
           [k * 2 * math.pi / 36 for k in range(37)]]
    return pts


def wand():
    return [(seg(2, 15, 10, 7, 1.8), 'i')] + [(seg(12, 1, 12, 5, 1), 'i'), (seg(10, 3, 14, 3, 1), 'i'),
                                              (seg(15, 6, 15, 8, 1), 'i'), (seg(14, 7, 16, 7, 1), 'i')]


def arrows4():
    return [(seg(8, 1, 8, 15, 1.2), 'i'), (seg(1, 8, 15, 8, 1.2), 'i'),
            (poly([(8, 0), (5.5, 3), (10.5, 3)]), 'i'), (poly([(8, 16), (5.5, 13), (10.5, 13)]), 'i'),
            (poly([(0, 8), (3, 5.5), (3, 10.5)]), 'i'), (poly([(16, 8), (13, 5.5), (13, 10.5)]), 'i')]


def letter_a():
    return [(poly_line([(2, 15), (8, 1), (14, 15)], 1.8), 'i'), (seg(4.5, 10, 11.5, 10, 1.6), 'i')]


def magnifier(sign):
    parts = [(disc(6.5, 6.5, 5), 'p'), (ring(6.5, 6.5, 5, 1.4), 'i'), (seg(10, 10, 15, 15, 2.2), 'i')]
    if sign and sign in '+-':
        parts.append((seg(4, 6.5, 9, 6.5, 1.2), 'i'))
    if sign == '+':
        parts.append((seg(6.5, 4, 6.5, 9, 1.2), 'i'))
    return parts


def grad_box(kind):
    parts = [(frame(1, 1, 15, 15), 'i')]
    for k in range(7):
        if kind == 'none':
            break
        x = 2.5 + k * 1.8
        parts.append((box(x, 2.5, x + 1.8, 13.5), 'i' if k % 2 == 0 else 'p'))
    if kind == 'unuse':
        parts.append((seg(1, 15, 15, 1, 1.6), 'i'))
    return parts


def tone_box(kind):
    parts = [(frame(1, 1, 15, 15), 'i')]
    if kind != 'none':
        for yy in range(3, 14, 3):
            for xx in range(3, 14, 3):
                parts.append((disc(xx, yy, 0.9), 'i'))
    if kind == 'unuse':
        parts.append((seg(1, 15, 15, 1, 1.6), 'i'))
    return parts


def stripes_h(n):
    return [(box(1, 7, 15, 9), 'i')] + [(seg(1 + k * 14 / (n - 1), 4, 1 + k * 14 / (n - 1), 12, 1), 'i')
                                         for k in range(n)]


def grid():
    return [(frame(1, 1, 15, 15, 1), 'i')] + [(seg(1, v, 15, v, 0.8), 'i') for v in (5.7, 10.3)] + \
        [(seg(v, 1, v, 15, 0.8), 'i') for v in (5.7, 10.3)]


def glyphs():
    g = {}
    for gen, n in (('5', 0), ('4', 1), ('1', 2)):
        g[('Pencil' + gen)] = with_tag(pencil(), gen)
    g['Eraser5'] = with_tag(eraser(), '5')
    g['SeedEraser'] = eraser() + [(disc(13, 3, 2.2), 'i')]
    g['Eraser4'] = with_tag(eraser(), '4')
    g['Eraser1'] = with_tag(eraser(), '1')
    for gen in '541':
        g['WaterColor' + gen] = with_tag(brush() + [(disc(3, 4, 2), 'i')], gen)
        g['AirBrush' + gen] = with_tag(airbrush(), gen)
    for gen in '41':
        g['Blur' + gen] = with_tag(blur(), gen)
        g['Fingertip' + gen] = with_tag(finger(), gen)
    g['Spread4'] = with_tag(spread(), '4')
    for gen in '41':
        g['Burn' + gen] = with_tag(flame(), gen)
        g['Dodge' + gen] = with_tag(sun(), gen)
    g['DrawLocus'] = locus()
    g['DrawLine'] = [(seg(2, 14, 14, 2, 1.4), 'i'), (disc(2, 14, 1.4), 'i'), (disc(14, 2, 1.4), 'i')]
    g['DrawCurve'] = curve()
    g['DrawMultiLine'] = [(poly_line([(1, 14), (5, 3), (10, 12), (15, 2)], 1.4), 'i')]
    g['DrawRectangle'] = [(frame(2, 3, 14, 13, 1.4), 'i')]
    g['DrawEllipse'] = [(ell_ring(8, 8, 6.5, 5, 1.4), 'i')]
    g['DrawPolygon'] = [(poly_line(hexagon(), 1.4, True), 'i')]
    g['FillRectangle'] = [(box(2, 3, 14, 13), 'i')]
    g['FillEllipse'] = [(ell(8, 8, 7, 5.5), 'i')]
    g['FillPolygon'] = [(poly(hexagon(7)), 'i')]
    g['FillLasso'] = [(poly(lasso()), 'i'), (seg(10, 11, 13, 15, 1.2), 'i')]
    g['SeedFill'] = [(poly([(2, 8), (8, 2), (14, 8), (8, 14)]), 'p'),
                     (poly_line([(2, 8), (8, 2), (14, 8), (8, 14), (2, 8)], 1.2), 'i'),
                     (poly([(2, 8), (14, 8), (8, 14)]), 'i'), (disc(14.5, 13, 1.6), 'i')]
    g['Gradient'] = [(frame(1, 3, 15, 13), 'i')] + [(box(2 + k * 1.7, 4, 3 + k * 1.7, 12), 'i')
                                                     for k in range(7) if k % 2 == 0] + \
        [(box(2 + k * 1.7, 4, 2.6 + k * 1.7, 12), 'i') for k in range(7) if k % 2 == 1]
    g['SelectRectangle'] = [(dashed_frame(2, 3, 14, 13), 'i')]
    g['SelectEllipse'] = [(lambda x, y: ell_ring(8, 8, 6.5, 5, 1.0)(x, y) and (int(math.atan2(y - 8, x - 8) * 4)) % 2 == 0, 'i')]
    g['SelectPolygon'] = [(lambda x, y: poly_line(hexagon(), 1.0, True)(x, y) and (int(x + y) // 2) % 2 == 0, 'i')]
    g['SelectLasso'] = [(lambda x, y: poly_line(lasso(), 1.0)(x, y) and (int(x) // 2) % 2 == 0, 'i'),
                        (seg(10, 11, 13, 15, 1.2), 'i')]
    g['MagicWand'] = wand()
    g['MoveLayer'] = arrows4()
    g['MoveLayerWithSelection'] = arrows4() + [(dashed_frame(3, 3, 13, 13), 'i')]
    g['FillText'] = letter_a()
    g['SelectText'] = [(lambda x, y: letter_a()[0][0](x, y) and (int(y) // 2) % 2 == 0, 'i'),
                       (seg(4.5, 10, 11.5, 10, 1.2), 'i')]
    g['Crop'] = [(poly_line([(4, 0), (4, 12), (16, 12)], 1.6), 'i'), (poly_line([(0, 4), (12, 4), (12, 16)], 1.6), 'i')]
    g['Spuit'] = [(seg(3, 13, 10, 6, 2.4), 'i'), (seg(10, 6, 13, 3, 3.2), 'i'), (seg(1, 15, 3, 13, 1.0), 'i'),
                  (seg(8, 4, 12, 8, 1.2), 'i')]
    g['Grabber'] = [(poly([(4, 15), (3, 8), (4, 4), (6, 4), (6, 2), (8, 1.5), (9, 3), (11, 3), (12, 5),
                           (13.5, 6), (13, 12), (11, 15)]), 'p'),
                    (poly_line([(4, 15), (3, 8), (4, 4), (6, 4), (6, 2), (8, 1.5), (9, 3), (11, 3), (12, 5),
                                (13.5, 6), (13, 12), (11, 15)], 1.1, True), 'i'),
                    (seg(6, 4, 6, 8, 0.9), 'i'), (seg(9, 3, 9, 8, 0.9), 'i'), (seg(12, 5, 12, 8, 0.9), 'i')]
    g['Degree'] = [(lambda x, y: ring(8, 8, 6, 1.4)(x, y) and not (x > 8 and y < 8), 'i'),
                   (poly([(14, 4), (14, 9), (10, 7)]), 'i'), (seg(8, 8, 8, 3, 1.2), 'i')]
    g['Zoom'] = magnifier('')
    g['Density'] = [(poly([(8, 1), (14, 9), (12, 14), (8, 15), (4, 14), (2, 9)]), 'p'),
                    (poly_line([(8, 1), (14, 9), (12, 14), (8, 15), (4, 14), (2, 9), (8, 1)], 1.2), 'i'),
                    (poly([(8, 1), (8, 15), (4, 14), (2, 9)]), 'i')]
    g['Create'] = [(poly([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15)]), 'p'),
                   (poly_line([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15), (3, 1)], 1.2), 'i'),
                   (seg(6, 9, 10, 9, 1.4), 'i'), (seg(8, 7, 8, 11, 1.4), 'i')]
    g['Delete'] = [(poly([(3, 4), (13, 4), (12, 15), (4, 15)]), 'p'),
                   (poly_line([(3, 4), (13, 4), (12, 15), (4, 15), (3, 4)], 1.2), 'i'),
                   (seg(2, 3, 14, 3, 1.4), 'i'), (seg(6, 1, 10, 1, 1.2), 'i'),
                   (seg(6.5, 6, 6.5, 13, 0.9), 'i'), (seg(9.5, 6, 9.5, 13, 0.9), 'i')]
    g['Save'] = [(box(1, 1, 15, 15), 'i'), (box(4, 1.5, 12, 6), 'p'), (box(3.5, 9, 12.5, 14.5), 'p'),
                 (box(9, 2, 11, 5), 'i')]
    g['AntiAlias'] = [(lambda x, y: math.hypot(x - 8, y - 8) <= 6.5, 'p'), (ring(8, 8, 6.5, 1.0), 'i'),
                      (lambda x, y: math.hypot(x - 8, y - 8) <= 6 and x < 8, 'i')]
    g['BrushSpace'] = [(disc(x, 8, 2), 'i') for x in (2.5, 8, 13.5)] + [(seg(1, 12.5, 15, 12.5, 0.9), 'i')]
    g['PrsDensity'] = [(poly([(1, 15), (15, 15), (15, 1)]), 'i'), (poly([(3.5, 14), (14, 14), (14, 3.5)]), 'p'),
                       (poly([(8, 14), (14, 14), (14, 8)]), 'i')]
    g['PrsRadius'] = [(disc(3, 12, 1.5), 'i'), (disc(8, 10, 2.5), 'i'), (disc(12.5, 7, 3.5), 'i')]
    g['NibRadius'] = [(ring(8, 8, 6.5, 1.2), 'i'), (seg(8, 8, 14.5, 8, 1.2), 'i'), (disc(8, 8, 1.3), 'i')]
    g['NibMinRadius'] = [(ring(8, 8, 6.5, 1.0), 'i'), (disc(8, 8, 3), 'i')]
    g['GradNone'] = grad_box('none')
    g['GradUse'] = grad_box('use')
    g['GradUnUse'] = grad_box('unuse')
    g['ToneNone'] = tone_box('none')
    g['ToneUse'] = tone_box('use')
    g['ToneUnUse'] = tone_box('unuse')
    g['GradLinear'] = [(box(1 + k * 2, 2, 2 + k * 2 - k * 0.12, 14), 'i') for k in range(7)]
    g['GradRadial'] = [(ring(8, 8, r, 1.2 - r * 0.1), 'i') for r in (1.5, 4, 6.5)] + [(disc(8, 8, 1), 'i')]
    g['GradCircular'] = [(lambda x, y, k=k: math.hypot(x - 8, y - 8) <= 7 and
                          int((math.atan2(y - 8, x - 8) + math.pi) / (2 * math.pi) * 8) == k, 'i')
                         for k in range(0, 8, 2)]
    g['GradReturn'] = [(poly_line([(1, 13), (8, 3), (15, 13)], 1.6), 'i'), (seg(1, 15, 15, 15, 0.8), 'i')]
    g['GradRepeat'] = [(poly_line([(1, 13), (6, 3), (6, 13), (11, 3), (11, 13), (15, 5)], 1.3), 'i')]
    g['GradInfinity'] = [(lambda x, y: abs(math.hypot(x - 4.5, y - 8) - 3.2) <= 0.7 or
                          abs(math.hypot(x - 11.5, y - 8) - 3.2) <= 0.7, 'i')]
    g['GradRemind'] = [(poly_line([(1, 13), (8, 3), (15, 3)], 1.6), 'i'), (seg(1, 15, 15, 15, 0.8), 'i')]
    g['ZoomIn'] = magnifier('+')
    g['ZoomOut'] = magnifier('-')
    g['DisplayGrid'] = grid()
    g['ColSampAreaS'] = [(dashed_frame(2, 2, 14, 14), 'i'), (box(6, 6, 10, 10), 'i')]
    g['ColSampCircleA'] = [(ring(8, 8, 6.5, 1.0), 'i'), (disc(8, 8, 3.5), 'i')]
    g['ColSampCircleS'] = [(lambda x, y: ring(8, 8, 6.5, 1.0)(x, y) and (int(math.atan2(y - 8, x - 8) * 4)) % 2 == 0, 'i'),
                           (disc(8, 8, 2), 'i')]
    g['ColSampSlider'] = [(seg(1, 8, 15, 8, 1.2), 'i'), (poly([(6, 3), (10, 3), (10, 10), (8, 13), (6, 10)]), 'i')]
    g['Flat'] = [(seg(1, 8, 15, 8, 2.0), 'i')]
    g['Add'] = [(seg(2, 8, 14, 8, 2.2), 'i'), (seg(8, 2, 8, 14, 2.2), 'i')]
    g['OffsetX'] = [(seg(1, 12, 13, 12, 1.2), 'i'), (poly([(16, 12), (12, 9.5), (12, 14.5)]), 'i'),
                    (text('X', 3, 2), 'i')]
    g['OffsetY'] = [(seg(12, 15, 12, 3, 1.2), 'i'), (poly([(12, 0), (9.5, 4), (14.5, 4)]), 'i'),
                    (text('Y', 2, 6), 'i')]
    g['Invert'] = [(ring(8, 8, 6.5, 1.2), 'i'), (lambda x, y: math.hypot(x - 8, y - 8) <= 6.5 and x >= 8, 'i')]
    g['ProtectAlpha'] = [(box(3, 7, 13, 15), 'i'), (lambda x, y: ring(8, 7, 3.5, 1.6)(x, y) and y <= 7, 'i'),
                         (box(4.5, 7, 5.3, 7.5), 'i'), (box(10.7, 7, 11.5, 7.5), 'i'), (disc(8, 10.5, 1.3), 'p'),
                         (box(7.5, 10.5, 8.5, 13), 'p')]
    g['Extend'] = [(seg(1, 8, 15, 8, 1.2), 'i'), (poly([(0, 8), (4, 5), (4, 11)]), 'i'),
                   (poly([(16, 8), (12, 5), (12, 11)]), 'i'), (seg(0.5, 2, 0.5, 14, 1), 'i'), (seg(15.5, 2, 15.5, 14, 1), 'i')]
    g['EventLock'] = [(box(3, 7, 13, 15), 'i'), (ring(8, 7, 3.5, 1.6), 'i'), (box(4.5, 7, 11.5, 8), 'i'),
                      (disc(8, 10.5, 1.3), 'p'), (box(7.5, 10.5, 8.5, 13), 'p')]
    g['Play'] = [(poly([(4, 2), (14, 8), (4, 14)]), 'i')]
    g['Pause'] = [(box(3, 2, 6.5, 14), 'i'), (box(9.5, 2, 13, 14), 'i')]
    g['Step'] = [(poly([(3, 2), (11, 8), (3, 14)]), 'i'), (box(11.5, 2, 14, 14), 'i')]
    g['Stop'] = [(box(3, 3, 13, 13), 'i')]
    g['Menu'] = [(box(2, 3, 14, 4.5), 'i'), (box(2, 7.2, 14, 8.7), 'i'), (box(2, 11.5, 14, 13), 'i')]
    g['OptDat'] = [(poly([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15)]), 'p'),
                   (poly_line([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15), (3, 1)], 1.2), 'i'),
                   (text('D', 5, 6), 'i')]
    g['OptScale'] = [(frame(1, 5, 11, 15, 1.0), 'i'), (frame(5, 1, 15, 11, 1.0), 'i'),
                     (seg(3, 13, 13, 3, 1.0), 'i'), (poly([(14, 2), (10, 2.5), (13.5, 6)]), 'i')]
    g['OptScaleFix'] = g['OptScale'] + [(box(8.5, 10, 16, 16.5), 'p'), (text('S', 11, 11), 'i')]
    g['OptDst'] = [(frame(1, 1, 15, 15, 1.0), 'i'), (poly([(3, 13), (13, 3), (13, 13)]), 'i')]
    return g


def read_order(header):
    names = []
    with open(header, encoding='utf-8') as f:
        for line in f:
            s = line.strip()
            if s.startswith('zg') and ',' in s:
                names.append(s.split(',')[0][2:])
    return names


def write_png(path, width, height, rgb):
    raw = b''.join(b'\x00' + bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) + \
        chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = [a for i, a in enumerate(sys.argv[1:], 1) if a != '--scale' and sys.argv[i - 1] != '--scale']
    name = 'glyph_strip.png' if SCALE == 1 else 'glyph_strip@2x.png'
    out = args[0] if args else os.path.join(here, name)
    order = read_order(os.path.join(here, '..', 'glyph_type.h'))
    table = glyphs()
    missing = [n for n in order if n not in table]
    if len(order) != 96 or missing:
        sys.exit('glyph order and pictures disagree: %d kinds, missing %s' % (len(order), missing))
    rgb = bytearray()
    for name in order:
        g = Glyph()
        for shape, kind in table[name]:
            (g.ink_ if kind == 'i' else g.paper)(shape)
        rgb += g.rgb()
    write_png(out, CELL, CELL * len(order), rgb)


if __name__ == '__main__':
    main()
