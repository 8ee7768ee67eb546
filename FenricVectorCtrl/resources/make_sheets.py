#!/usr/bin/env python3
"""Draws the map symbol and route shield sheets of the vector map renderers.

Output (one file per bitmap resource, named by resource id, in this folder):
  201.bmp  768 x 624, 8 bits, run-length coded (BI_RLE8): 16 x 13 cells of 48 x 48.
           Pixels are map palette indexes; 255 is transparent. Cells 0-175 are the
           marks (mark code = cell number); the route shields are the 96 x 96 blocks
           whose top-left cells are 176, 178 (kind 0, one or two and three digits) and
           180, 182 (every other kind). The other cells are transparent.
  202.bmp  768 x 624, 1 bit: the mask of 201, white (1) where 201 is transparent.
  203.bmp  512 x 352, 4 bits, 16 colours: 16 x 11 icons of 32 x 32 (icon n = mark
           code n; icons 2-5 are the shields: kind 0 and other kinds, each narrow for
           one or two digits and wide for three). Transparent pixels are black.
  204.bmp  512 x 352, 1 bit: the icon masks, white (1) where the icon is transparent,
           so drawing an icon (AND with the mask, then XOR with the colour) keeps the
           map under transparent pixels.

Every picture is drawn here from simple shapes by our own rasteriser (pixel centres
inside or outside each shape), so the output depends on nothing but this file.
Marks are designed on a 16 x 16 grid (one output pixel each once the 48-pixel cell is
reduced by three), shields on a 32 x 32 grid with room in the middle for the route
number that the renderer writes over them in white.

Usage: make_sheets.py [--out DIR] [--preview DIR]
  --preview writes enlarged PNGs of the sheets (and of the marks as they look after
  the three-to-one reduction) for looking at them; it needs Pillow.
"""

import argparse
import math
import os
import struct
import sys

# ---------------------------------------------------------------------------
# Colours. Marks use a few named colours; each sheet maps them to its own index.

# 201 holds indexes of the map palette. These entries are fixed primaries of the
# default palette that the object-colour settings cannot reach (0-7), plus the dark
# blue symbol entry 196.
PALETTE_INDEX = {'k': 0, 'r': 1, 'b': 4, 'w': 7, 'n': 196}
TRANSPARENT_INDEX = 255

# 203 has its own 16-colour table (the classic 16-colour order).
ICON_COLOURS = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
ICON_INDEX = {'k': 0, 'n': 4, 'r': 9, 'b': 12, 'w': 15}
ICON_TRANSPARENT_INDEX = 0  # black: the colour half of an icon is XORed in

# The colour table written into 201. The renderer replaces it with the current map
# palette; the file carries the default palette's fixed entries so that the sheet
# looks right on its own, and a magenta key colour at the transparent index.
def default_palette():
    rgb = [(0, 0, 0)] * 256

    def colorref(i, value):
        rgb[i] = (value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF)

    for i, v in enumerate([0x000000, 0x0000FF, 0x00FF00, 0x00FFFF,
                           0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF]):
        colorref(i, v)
    for i, v in enumerate([0xB4C0C0, 0xA5B6B8, 0x97ACB0, 0x88A2A8,
                           0x7A99A1, 0x6B8F99, 0x5D8591, 0x4F7C8A]):
        colorref(8 + i, v)
    colorref(16, 0xD1834E)
    for i in range(20, 25):
        colorref(i, 0x2DBE55)
    for i in range(34, 37):
        colorref(i, 0x010101)
    colorref(40, 0xD03470)
    colorref(41, 0xD03470)
    colorref(42, 0x1010EF)
    colorref(43, 0x0E870E)
    colorref(44, 0x088AF7)
    colorref(49, 0x840000)
    colorref(72, 0x6ACBFF)
    colorref(73, 0xFFAA8A)
    colorref(88, 0xD6824A)
    for i in range(14):
        colorref(128 + i, 0x111111 * (i + 1))
    for i, v in enumerate([0x0000FF, 0x0000FF, 0x0000FF, 0xFF0000,
                           0x800000, 0x800000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF]):
        colorref(192 + i, v)
    rgb[TRANSPARENT_INDEX] = (255, 0, 255)
    return rgb


# ---------------------------------------------------------------------------
# Rasteriser: shapes in design units, tested at pixel centres.

class Painter:
    """Paints into a rectangle of a sheet (a list of rows of colour names or None).

    Design coordinates run right and down; one design unit is `scale` pixels."""

    def __init__(self, sheet, left, top, size, scale):
        self.sheet, self.left, self.top, self.size, self.scale = sheet, left, top, size, scale

    def _fill(self, bbox, colour, inside):
        x0, y0, x1, y1 = bbox
        s = self.scale
        px0 = max(0, int(math.floor(x0 * s)) - 1)
        py0 = max(0, int(math.floor(y0 * s)) - 1)
        px1 = min(self.size, int(math.ceil(x1 * s)) + 1)
        py1 = min(self.size, int(math.ceil(y1 * s)) + 1)
        for py in range(py0, py1):
            v = (py + 0.5) / s
            row = self.sheet[self.top + py]
            for px in range(px0, px1):
                u = (px + 0.5) / s
                c = inside(u, v)
                if c:
                    row[self.left + px] = colour if c is True else c

    def disc(self, cx, cy, r, colour):
        self._fill((cx - r, cy - r, cx + r, cy + r), colour,
                   lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r)

    def ring(self, cx, cy, r, width, colour):
        inner = max(0.0, r - width)
        self._fill((cx - r, cy - r, cx + r, cy + r), colour,
                   lambda u, v: inner * inner <= (u - cx) ** 2 + (v - cy) ** 2 <= r * r)

    def arc(self, cx, cy, r, width, a0, a1, colour):
        """Part of a ring between angles a0 and a1 (degrees, clockwise from east)."""
        inner = max(0.0, r - width)

        def inside(u, v):
            d = (u - cx) ** 2 + (v - cy) ** 2
            if not inner * inner <= d <= r * r:
                return False
            a = math.degrees(math.atan2(v - cy, u - cx)) % 360
            return (a - a0) % 360 <= (a1 - a0) % 360
        self._fill((cx - r, cy - r, cx + r, cy + r), colour, inside)

    def rect(self, x0, y0, x1, y1, colour):
        self._fill((x0, y0, x1, y1), colour, lambda u, v: x0 <= u < x1 and y0 <= v < y1)

    def seg(self, x0, y0, x1, y1, width, colour):
        """A line of the given width with round ends."""
        h = width / 2.0
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy

        def inside(u, v):
            t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((u - x0) * dx + (v - y0) * dy) / length2))
            return (u - x0 - t * dx) ** 2 + (v - y0 - t * dy) ** 2 <= h * h
        self._fill((min(x0, x1) - h, min(y0, y1) - h, max(x0, x1) + h, max(y0, y1) + h),
                   colour, inside)

    def lines(self, points, width, colour):
        for a, b in zip(points, points[1:]):
            self.seg(a[0], a[1], b[0], b[1], width, colour)

    def poly(self, points, colour, bands=()):
        """A filled polygon (even-odd rule). bands: (depth, colour) pairs painting the
        pixels closer than depth to the edge, innermost band last, for borders."""
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        edges = list(zip(points, points[1:] + points[:1]))

        def edge_distance(u, v):
            best = float('inf')
            for (ax, ay), (bx, by) in edges:
                dx, dy = bx - ax, by - ay
                t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
                best = min(best, math.hypot(u - ax - t * dx, v - ay - t * dy))
            return best

        def inside(u, v):
            crossings = False
            for (ax, ay), (bx, by) in edges:
                if (ay > v) != (by > v) and u < ax + (v - ay) * (bx - ax) / (by - ay):
                    crossings = not crossings
            if not crossings:
                return False
            if bands:
                d = edge_distance(u, v)
                for depth, band_colour in bands:
                    if d < depth:
                        return band_colour
            return True
        self._fill((min(xs), min(ys), max(xs), max(ys)), colour, inside)

    def text(self, x, y, string, colour, size=1):
        """Pixel-font text with its top-left corner at (x, y); `size` design units
        per font pixel."""
        for ch in string:
            glyph = FONT[ch]
            for gy, line in enumerate(glyph):
                for gx, bit in enumerate(line):
                    if bit == '#':
                        self.rect(x + gx * size, y + gy * size,
                                  x + (gx + 1) * size, y + (gy + 1) * size, colour)
            x += (len(glyph[0]) + 1) * size


def text_width(string, size=1):
    return (sum(len(FONT[ch][0]) + 1 for ch in string) - 1) * size


# A 5-pixel-high font for the few letters and digits the marks show.
FONT = {
    '0': ['###', '#.#', '#.#', '#.#', '###'],
    '1': ['#', '#', '#', '#', '#'],
    '2': ['###', '..#', '###', '#..', '###'],
    '3': ['###', '..#', '###', '..#', '###'],
    '4': ['#.#', '#.#', '###', '..#', '..#'],
    '5': ['###', '#..', '###', '..#', '###'],
    '6': ['###', '#..', '###', '#.#', '###'],
    '7': ['###', '..#', '..#', '..#', '..#'],
    '8': ['###', '#.#', '###', '#.#', '###'],
    '9': ['###', '#.#', '###', '..#', '###'],
    'A': ['.#.', '#.#', '###', '#.#', '#.#'],
    'C': ['###', '#..', '#..', '#..', '###'],
    'H': ['#.#', '#.#', '###', '#.#', '#.#'],
    'I': ['#', '#', '#', '#', '#'],
    'P': ['###', '#.#', '###', '#..', '#..'],
    'S': ['.##', '#..', '.#.', '..#', '##.'],
}


def rotated(points, degrees, cx=8.0, cy=8.0):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


# ---------------------------------------------------------------------------
# Marks, on a 16 x 16 grid centred on (8, 8), drawn inside 1 ... 15 so that the
# white halo added around every mark still fits the cell.

def circled(p, colour='k', r=6.5, width=1.7):
    """A white disc with a ring around it, the base of the office marks."""
    p.disc(8, 8, r, 'w')
    p.ring(8, 8, r, width, colour)


def m_point(p):
    p.disc(8, 8, 3.5, 'n')
    p.disc(8, 8, 1.5, 'w')


def m_triangulation_point(p):
    p.poly([(8, 2), (14.5, 13.5), (1.5, 13.5)], 'k')
    p.poly([(8, 5.2), (11.8, 12), (4.2, 12)], 'w')
    p.disc(8, 9.6, 1.3, 'k')


def m_city_office(p):
    circled(p)
    p.ring(8, 8, 3.6, 1.7, 'k')


def m_town_office(p):
    circled(p)
    p.disc(8, 8, 1.8, 'k')


def m_prefectural_office(p):
    circled(p, 'k', 6.8, 1.6)
    p.ring(8, 8, 4.4, 1.4, 'k')
    p.disc(8, 8, 1.5, 'k')


def m_government_office(p):
    circled(p)
    p.seg(4.8, 5.8, 11.2, 5.8, 1.8, 'k')
    p.seg(8, 5.8, 8, 11.5, 1.8, 'k')


def m_police_station(p):
    circled(p)
    p.seg(5.2, 5.2, 10.8, 10.8, 1.8, 'k')
    p.seg(10.8, 5.2, 5.2, 10.8, 1.8, 'k')


def m_police_box(p):
    p.seg(3.5, 3.5, 12.5, 12.5, 2.4, 'k')
    p.seg(12.5, 3.5, 3.5, 12.5, 2.4, 'k')


def m_fire_station(p):
    circled(p, 'r')
    p.lines([(4.8, 4.6), (8, 8.4), (11.2, 4.6)], 1.8, 'r')
    p.seg(8, 8.4, 8, 12, 1.8, 'r')


def m_post_office(p):
    circled(p, 'r')
    p.seg(4.8, 5, 11.2, 5, 1.6, 'r')
    p.seg(4.8, 7.8, 11.2, 7.8, 1.6, 'r')
    p.seg(8, 7.8, 8, 12, 1.6, 'r')


def _bun(p, dx=0.0, dy=0.0, k=1.0):
    """The character for 'letters' used as the school mark."""
    def t(x, y):
        return 8 + (x - 8) * k + dx, 8 + (y - 8) * k + dy
    p.seg(*t(8, 1.8), *t(8, 3.6), 1.8 * k, 'k')
    p.seg(*t(2.6, 5), *t(13.4, 5), 1.8 * k, 'k')
    p.seg(*t(5, 6.6), *t(12.4, 14), 1.9 * k, 'k')
    p.seg(*t(11, 6.6), *t(3.6, 14), 1.9 * k, 'k')


def m_school(p):
    _bun(p)


def m_high_school(p):
    circled(p, 'k', 7, 1.4)
    _bun(p, 0, 0.2, 0.62)


def m_hospital(p):
    p.rect(2, 2, 14, 14, 'k')
    p.rect(3.5, 3.5, 12.5, 12.5, 'w')
    p.rect(6.7, 4.6, 9.3, 11.4, 'r')
    p.rect(4.6, 6.7, 11.4, 9.3, 'r')


def m_clinic(p):
    circled(p, 'r', 6.5, 1.4)
    p.rect(6.8, 4.2, 9.2, 11.8, 'r')
    p.rect(4.2, 6.8, 11.8, 9.2, 'r')


def m_shrine(p):
    p.poly([(1.8, 3), (14.2, 3), (13.2, 5.2), (2.8, 5.2)], 'k')
    p.seg(4, 7.4, 12, 7.4, 1.5, 'k')
    p.seg(5.2, 4, 4.6, 14, 1.9, 'k')
    p.seg(10.8, 4, 11.4, 14, 1.9, 'k')


def m_temple(p):
    w = 1.8
    p.seg(8, 3, 8, 13, w, 'k')
    p.seg(3, 8, 13, 8, w, 'k')
    # The arms turn anticlockwise: top to the left, left down, bottom right, right up.
    p.seg(8, 3, 3, 3, w, 'k')
    p.seg(3, 8, 3, 13, w, 'k')
    p.seg(8, 13, 13, 13, w, 'k')
    p.seg(13, 8, 13, 3, w, 'k')


def m_summit(p):
    p.poly([(8, 2), (14.5, 13.5), (1.5, 13.5)], 'k')


def m_railway_station(p):
    """The front of a train."""
    p.rect(3.5, 1.8, 12.5, 12.2, 'k')
    p.rect(5, 3.4, 11, 7.2, 'w')
    p.disc(6.2, 9.8, 1.1, 'w')
    p.disc(9.8, 9.8, 1.1, 'w')
    p.seg(5, 12, 3.4, 14.4, 1.5, 'k')
    p.seg(11, 12, 12.6, 14.4, 1.5, 'k')


def m_subway_station(p):
    p.disc(8, 8, 7, 'b')
    p.text(5, 3, 'S', 'w', 2)


def m_airport(p):
    p.seg(8, 1.8, 8, 13, 2.2, 'n')
    p.poly([(1.5, 9), (7, 5.6), (9, 5.6), (14.5, 9), (14.5, 10.6), (8, 8.6), (1.5, 10.6)], 'n')
    p.poly([(5, 14.2), (8, 11.6), (11, 14.2)], 'n')


def m_port(p):
    p.ring(8, 3.4, 1.6, 1.2, 'n')
    p.seg(8, 5, 8, 13.6, 1.7, 'n')
    p.seg(5, 7, 11, 7, 1.5, 'n')
    p.arc(8, 8.4, 5.8, 1.7, 15, 165, 'n')


def m_lighthouse(p):
    p.disc(8, 8, 2.6, 'k')
    for i in range(8):
        a = math.radians(i * 45)
        p.seg(8 + 4.2 * math.cos(a), 8 + 4.2 * math.sin(a),
              8 + 6.6 * math.cos(a), 8 + 6.6 * math.sin(a), 1.5, 'k')


def m_hot_spring(p):
    p.arc(8, 9.2, 5.6, 1.7, 10, 170, 'r')
    for x in (5, 8, 11):
        p.lines([(x, 11), (x - 1, 9.2), (x + 0.6, 7), (x - 0.6, 4.8), (x + 0.3, 2.4)], 1.4, 'r')


def m_factory(p):
    teeth = []
    for i in range(16):
        a = math.radians(i * 22.5 + 11.25)
        r = 6.6 if i % 2 == 0 else 4.8
        teeth.append((8 + r * math.cos(a), 8 + r * math.sin(a)))
    p.poly(teeth, 'k')
    p.disc(8, 8, 2.2, 'w')


def m_power_plant(p):
    circled(p, 'k', 6.8, 1.4)
    p.poly([(9.2, 2.2), (4.6, 9), (7.8, 9), (6.6, 13.8), (11.4, 7), (8.2, 7)], 'k')


def m_library(p):
    p.poly([(1.5, 4.5), (7.4, 6), (7.4, 13.5), (1.5, 12)], 'k')
    p.poly([(14.5, 4.5), (8.6, 6), (8.6, 13.5), (14.5, 12)], 'k')


def m_museum(p):
    p.poly([(8, 1.8), (14.6, 5.6), (1.4, 5.6)], 'k')
    for x in (3.4, 6.5, 9.5, 12.6):
        p.rect(x - 0.8, 6.6, x + 0.8, 12, 'k')
    p.rect(1.4, 12.4, 14.6, 14.2, 'k')


def m_castle_ruins(p):
    p.rect(2.5, 7, 13.5, 14, 'k')
    for x in (2.5, 6.9, 11.3):
        p.rect(x, 3.5, x + 2.2, 7.5, 'k')
    p.rect(6.6, 10.2, 9.4, 14, 'w')


def m_historic_site(p):
    p.disc(8, 4.2, 2, 'k')
    p.disc(3.8, 11.4, 2, 'k')
    p.disc(12.2, 11.4, 2, 'k')


def m_monument(p):
    p.poly([(5.6, 4.2), (8, 2), (10.4, 4.2), (10.4, 12), (5.6, 12)], 'k')
    p.rect(3.4, 12, 12.6, 14.2, 'k')


def m_park(p):
    p.disc(8, 6.4, 4.8, 'k')
    p.seg(8, 9, 8, 14.2, 2, 'k')


def m_golf_course(p):
    p.seg(6, 2, 6, 13.6, 1.4, 'k')
    p.poly([(6.6, 1.8), (13.6, 4.6), (6.6, 7.4)], 'r')
    p.rect(2.5, 13, 13.5, 14.4, 'k')


def m_bank(p):
    circled(p, 'k', 6.8, 1.4)
    p.lines([(4.8, 3.8), (8, 7.6), (11.2, 3.8)], 1.6, 'k')
    p.seg(8, 7.6, 8, 12.6, 1.6, 'k')
    p.seg(5.2, 8.6, 10.8, 8.6, 1.3, 'k')
    p.seg(5.2, 10.8, 10.8, 10.8, 1.3, 'k')


def m_shop(p):
    p.arc(8, 6, 3, 1.4, 180, 360, 'k')
    p.poly([(3, 6), (13, 6), (13.8, 14.2), (2.2, 14.2)], 'k')


def m_fuel_station(p):
    p.rect(3, 2.5, 10, 14.2, 'k')
    p.rect(4.4, 4, 8.6, 7.4, 'w')
    p.lines([(10, 6), (12.6, 8), (12.6, 12.4)], 1.4, 'k')


def m_bus_stop(p):
    p.seg(8, 8, 8, 14.4, 1.6, 'k')
    p.disc(8, 5.4, 4.2, 'n')
    p.disc(8, 5.4, 2.2, 'w')


def m_sign(label, colour):
    """White letters on a coloured board."""
    def draw(p):
        width = text_width(label, 2)
        half = 6.5 if width <= 10 else 7.5
        p.rect(8 - half, 1.5, 8 + half, 14.5, colour)
        p.text(8 - width / 2, 3, label, 'w', 2)
    return draw


def m_junction(p):
    p.rect(1.5, 1.5, 14.5, 14.5, 'n')
    p.lines([(5, 4), (8, 8.5), (11, 4)], 1.8, 'w')
    p.seg(8, 8.5, 8, 12.8, 1.8, 'w')


def m_shield(kind, wide):
    """A route shield filling the cell (the full-size icon of the shield)."""
    return lambda p: shield(p, kind, wide, 0.5)


def m_one_way(direction):
    """A one-way arrow pointing `direction` sixteenths of a turn clockwise from north."""
    arrow = [(8, 1.5), (13, 7), (9.6, 7), (9.6, 14.5), (6.4, 14.5), (6.4, 7), (3, 7)]
    return lambda p: p.poly(rotated(arrow, direction * 22.5), 'n')


def m_exit(number):
    """A numbered exit (of a station or an underground passage): white digits on a
    black octagon."""
    def draw(p):
        p.poly([(2.5, 1.5), (13.5, 1.5), (15, 3), (15, 13), (13.5, 14.5), (2.5, 14.5),
                (1, 13), (1, 3)], 'k')
        label = str(number)
        p.text(8 - text_width(label, 2) // 2, 3, label, 'w', 2)
    return draw


MARK_COUNT = 176
SHIELD_MARKS = range(2, 6)

# Meaning -> drawing. Which code carries which meaning is the shared table of mark
# meanings in data/; the families of codes 131-146 (one-way arrows, by direction in
# sixteenths of a turn) and 147-162 (numbered exits) are named with their parameter.
DRAWINGS = {
    'point': m_point,
    'triangulation point': m_triangulation_point,
    'route shield, national road': m_shield(0, False),
    'route shield, national road, three digits': m_shield(0, True),
    'route shield, prefectural road': m_shield(1, False),
    'route shield, prefectural road, three digits': m_shield(1, True),
    'city office': m_city_office,
    'town or village office': m_town_office,
    'prefectural office': m_prefectural_office,
    'government office': m_government_office,
    'police station': m_police_station,
    'police box': m_police_box,
    'fire station': m_fire_station,
    'post office': m_post_office,
    'school': m_school,
    'high school': m_high_school,
    'hospital': m_hospital,
    'clinic': m_clinic,
    'shrine': m_shrine,
    'temple': m_temple,
    'summit': m_summit,
    'railway station': m_railway_station,
    'subway station': m_subway_station,
    'airport': m_airport,
    'port': m_port,
    'lighthouse': m_lighthouse,
    'hot spring': m_hot_spring,
    'factory': m_factory,
    'power plant': m_power_plant,
    'library': m_library,
    'museum': m_museum,
    'castle ruins': m_castle_ruins,
    'historic site': m_historic_site,
    'monument': m_monument,
    'park': m_park,
    'golf course': m_golf_course,
    'bank': m_bank,
    'shop': m_shop,
    'fuel station': m_fuel_station,
    'hotel': m_sign('H', 'n'),
    'parking': m_sign('P', 'b'),
    'bus stop': m_bus_stop,
    'expressway interchange': m_sign('IC', 'n'),
    'expressway junction': m_junction,
    'service area': m_sign('SA', 'n'),
    'parking area': m_sign('PA', 'n'),
}
MARK_MEANINGS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                                  'data', 'mark-meanings.tsv')


def drawing(meaning):
    """The drawing of a meaning; KeyError when no picture has that meaning."""
    if meaning.startswith('one-way arrow, ') and meaning.endswith(' degrees'):
        return m_one_way(round(float(meaning[len('one-way arrow, '):-len(' degrees')]) / 22.5))
    if meaning.startswith('exit '):
        return m_exit(int(meaning[len('exit '):]))
    return DRAWINGS[meaning]


def read_mark_meanings(path=MARK_MEANINGS_FILE):
    """{code: meaning} from the table (lines "code<TAB>meaning", '#' starts a comment)."""
    meanings = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].rstrip('\n')
            if not line.strip():
                continue
            code, sep, meaning = line.partition('\t')
            if not sep or not code.strip().isdigit() or not 0 <= int(code) < MARK_COUNT:
                raise ValueError('%s:%d: not "code<TAB>meaning" with a code 0-%d' % (path, number, MARK_COUNT - 1))
            meanings[int(code)] = meaning.strip()
    return meanings


MARK_MEANINGS = read_mark_meanings()


def mark(code):
    """(meaning, drawing) of a mark code."""
    meaning = MARK_MEANINGS.get(code)
    return (meaning, drawing(meaning)) if meaning else ('other facility', m_point)


# ---------------------------------------------------------------------------
# Route shields, on a 32 x 32 grid. The renderer centres the number on (16, 16):
# up to three digits about 16 units wide and 10 high. Kind 0 (national roads) is
# a shield with a flat top and a pointed foot; every other kind (prefectural and
# other roads) a hexagon. Both are blue with a white rim inside a dark outline.

SHIELD_OUTLINES = {
    (0, False): [(4, 2.5), (28, 2.5), (28, 19), (16, 31), (4, 19)],
    (0, True): [(0.8, 2.5), (31.2, 2.5), (31.2, 19), (16, 31), (0.8, 19)],
    (1, False): [(9, 4), (23, 4), (30.5, 16), (23, 28), (9, 28), (1.5, 16)],
    (1, True): [(7, 4), (25, 4), (31.5, 16), (25, 28), (7, 28), (0.5, 16)],
}


def shield(p, kind, wide, units=1.0):
    """Draws the shield; `units` scales its 32-unit grid (0.5 fits a 16-unit mark)."""
    outline = [(x * units, y * units) for x, y in SHIELD_OUTLINES[(1 if kind else 0, wide)]]
    p.poly(outline, 'b', bands=((1.0 * units, 'n'), (2.2 * units, 'w')))


# ---------------------------------------------------------------------------
# Sheets

SYMBOL_CELL, SYMBOL_COLUMNS, SYMBOL_ROWS = 48, 16, 13   # resource 201 / 202
ICON_CELL, ICON_COLUMNS, ICON_ROWS = 32, 16, 11         # resource 203 / 204
SHIELD_BLOCKS = {176: (0, False), 178: (0, True), 180: (1, False), 182: (1, True)}
MARK_GRID = 16      # design units across a mark cell
SHIELD_GRID = 32    # design units across a shield block


def blank(width, height):
    return [[None] * width for _ in range(height)]


def add_halo(sheet, left, top, size, radius):
    """Paints white every transparent pixel within `radius` pixels (square) of a
    painted one, so marks stay readable on any map colour."""
    painted = [[c is not None for c in row[left:left + size]] for row in sheet[top:top + size]]
    across = [[any(row[max(0, x - radius):x + radius + 1]) for x in range(size)] for row in painted]
    for y in range(size):
        rows = across[max(0, y - radius):y + radius + 1]
        for x in range(size):
            if not painted[y][x] and any(row[x] for row in rows):
                sheet[top + y][left + x] = 'w'


def draw_marks(sheet, cell, columns):
    for code in range(MARK_COUNT):
        left, top = (code % columns) * cell, (code // columns) * cell
        scale = cell / MARK_GRID
        _, draw = mark(code)
        draw(Painter(sheet, left, top, cell, scale))
        if code not in SHIELD_MARKS:   # shields have a rim of their own
            add_halo(sheet, left, top, cell, int(scale))


def symbol_sheet():
    """Resource 201 as rows of colour names (None = transparent), top row first."""
    sheet = blank(SYMBOL_CELL * SYMBOL_COLUMNS, SYMBOL_CELL * SYMBOL_ROWS)
    draw_marks(sheet, SYMBOL_CELL, SYMBOL_COLUMNS)
    block = 2 * SYMBOL_CELL
    for cell, (kind, wide) in SHIELD_BLOCKS.items():
        left, top = (cell % SYMBOL_COLUMNS) * SYMBOL_CELL, (cell // SYMBOL_COLUMNS) * SYMBOL_CELL
        shield(Painter(sheet, left, top, block, block / SHIELD_GRID), kind, wide)
    return sheet


def icon_sheet():
    """Resource 203 as rows of colour names (None = transparent), top row first."""
    sheet = blank(ICON_CELL * ICON_COLUMNS, ICON_CELL * ICON_ROWS)
    draw_marks(sheet, ICON_CELL, ICON_COLUMNS)
    return sheet


def indexes(sheet, table, transparent):
    return [[transparent if c is None else table[c] for c in row] for row in sheet]


def mask(sheet):
    return [[1 if c is None else 0 for c in row] for row in sheet]


# ---------------------------------------------------------------------------
# BMP writing: a 14-byte file header, a 40-byte info header, the colour table,
# bottom-up rows padded to four bytes (or RLE8 data).

BI_RGB, BI_RLE8 = 0, 1


def pack_row(values, bits):
    out = bytearray()
    per_byte = 8 // bits
    for i in range(0, len(values), per_byte):
        byte = 0
        for j, v in enumerate(values[i:i + per_byte]):
            byte |= v << (8 - bits * (j + 1))
        out.append(byte)
    while len(out) % 4:
        out.append(0)
    return bytes(out)


def rle8_row(row):
    """One row in RLE8: repeated bytes as (count, value) runs, other stretches of
    three or more bytes in absolute mode (padded to a 16-bit boundary), then the
    end-of-line code."""
    out = bytearray()
    i, n = 0, len(row)
    while i < n:
        run = 1
        while i + run < n and run < 255 and row[i + run] == row[i]:
            run += 1
        if run >= 2:
            out += bytes((run, row[i]))
            i += run
            continue
        j = i   # literal stretch: up to the next pair of equal bytes
        while j < n and j - i < 255 and not (j + 1 < n and row[j + 1] == row[j]):
            j += 1
        literal = row[i:j]
        if len(literal) >= 3:
            out += bytes((0, len(literal))) + bytes(literal)
            if len(literal) % 2:
                out.append(0)
        else:
            for v in literal:
                out += bytes((1, v))
        i = j
    out += b'\x00\x00'
    return bytes(out)


def bmp(rows, bits, palette, compression=BI_RGB):
    height, width = len(rows), len(rows[0])
    if compression == BI_RLE8:
        data = b''.join(rle8_row(row) for row in reversed(rows))[:-2] + b'\x00\x01'
    else:
        data = b''.join(pack_row(row, bits) for row in reversed(rows))
    colour_table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(colour_table)
    file_header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info_header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression,
                              len(data), 0, 0, len(palette), 0)
    return file_header + info_header + colour_table + data


MASK_COLOURS = [(0, 0, 0), (255, 255, 255)]


def build():
    """The four resource files: {file name: bytes}."""
    symbols = symbol_sheet()
    icons = icon_sheet()
    return {
        '201.bmp': bmp(indexes(symbols, PALETTE_INDEX, TRANSPARENT_INDEX), 8,
                       default_palette(), BI_RLE8),
        '202.bmp': bmp(mask(symbols), 1, MASK_COLOURS),
        '203.bmp': bmp(indexes(icons, ICON_INDEX, ICON_TRANSPARENT_INDEX), 4, ICON_COLOURS),
        '204.bmp': bmp(mask(icons), 1, MASK_COLOURS),
    }


# ---------------------------------------------------------------------------
# Previews for people: the sheets enlarged, and the marks as the map shows them.

def write_previews(folder, files):
    import io
    from PIL import Image
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        picture = Image.open(io.BytesIO(data)).convert('RGB')
        factor = 2 if picture.width > 600 else 3
        picture.resize((picture.width * factor, picture.height * factor), Image.NEAREST) \
            .save(os.path.join(folder, name.replace('.bmp', '-x%d.png' % factor)))
    # 201 over a land tint, reduced three to one as the map reduces its canvas
    # (eight of the nine subpixels, each value shifted right by three), then enlarged.
    palette = default_palette()
    sheet = Image.open(io.BytesIO(files['201.bmp']))
    width, height = sheet.size
    pixels = sheet.load()
    reduced = Image.new('RGB', (width // 3, height // 3))
    background = palette[8]
    for oy in range(height // 3):
        for ox in range(width // 3):
            block = [pixels[ox * 3 + i, oy * 3 + j] for j in range(3) for i in range(3)]
            colours = [background if v == TRANSPARENT_INDEX else palette[v] for v in block]
            if len(set(colours)) == 1:
                reduced.putpixel((ox, oy), colours[0])
            else:
                del colours[2]   # the top-right subpixel does not count
                reduced.putpixel((ox, oy), tuple(sum(c[k] >> 3 for c in colours) for k in range(3)))
    reduced.resize((reduced.width * 4, reduced.height * 4), Image.NEAREST) \
        .save(os.path.join(folder, '201-on-map-x4.png'))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--out', default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument('--preview')
    args = parser.parse_args(argv)
    files = build()
    for name, data in files.items():
        with open(os.path.join(args.out, name), 'wb') as f:
            f.write(data)
    if args.preview:
        write_previews(args.preview, files)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
