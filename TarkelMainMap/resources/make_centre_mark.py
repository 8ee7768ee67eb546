#!/usr/bin/env python3
"""Draws the main map's centre mark as its two icons, 213.ico (left half) and
214.ico (right half), 32 x 32 each: a cross-hair in the map frame's red with
a white edge, open in the middle so the centre stays visible. The window
draws the halves side by side with their meeting edge on the map's centre.

Run from this folder: python3 make_centre_mark.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "icons"))
from make_product_icon import icon_file, image  # noqa: E402

SIZE = 32
RED = (0xC5, 0x00, 0x3F)
WHITE = (0xFF, 0xFF, 0xFF)


def on_stroke(x, y):
    """Whether pixel (x, y) of the whole 64 x 32 mark is red: two-pixel arms
    around a six-pixel gap, crossing at the mark's centre (32, 16)."""
    dx = x + 0.5 - SIZE
    dy = y + 0.5 - SIZE / 2
    horizontal = abs(dy) < 1 and 4 <= abs(dx) <= 26
    vertical = abs(dx) < 1 and 4 <= abs(dy) <= 13
    return horizontal or vertical


def colour_at(x, y):
    if on_stroke(x, y):
        return RED
    near = any(on_stroke(x + i, y + j) for i in (-1, 0, 1) for j in (-1, 0, 1))
    return WHITE if near else None


if __name__ == "__main__":
    for resource_id, left in ((213, 0), (214, SIZE)):
        half = image(SIZE, lambda x, y, left=left: colour_at(left + x, y))
        with open(f"{resource_id}.ico", "wb") as out:
            out.write(icon_file((SIZE,), [half]))
