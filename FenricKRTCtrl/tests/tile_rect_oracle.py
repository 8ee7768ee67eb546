"""Where a tile lands in a unit, in exact rationals, for checking the
package index's integer geometry. One question a line on standard input:

  LEVEL UNIT_X UNIT_Y X Y TILE_W_PX TILE_H_PX W11 H11

answered by a line "LEFT TOP RIGHT BOTTOM", or "inexact" when the tile does
not sit on the level's pixel grid in whole pixels.

At level L a pixel is 180 * 2^(7 - L) positions across and 160 * 2^(7 - L)
up; a unit is 320 x 240 pixels from (UNIT_X * 900, UNIT_Y * 600), its north
edge a unit's height above that; (X, Y) is the tile's south-west corner,
snapped down to the pixel grid; W11 x H11 is the tile's size at level 11.
"""
import math
import sys
from fractions import Fraction


def answer(level, unit_x, unit_y, x, y, tile_w, tile_h, w11, h11):
    px = Fraction(180) * Fraction(2) ** (7 - level)
    py = Fraction(160) * Fraction(2) ** (7 - level)
    scale = Fraction(2) ** (11 - level)
    width, height = w11 * scale, h11 * scale
    unit_height = 240 * py
    x0 = math.floor(Fraction(x) / px) * px
    y0 = math.floor(Fraction(y) / py) * py
    north = y0 + height
    left = (x0 - unit_x * 900) / px
    top = (unit_y * 600 + unit_height - north) / py
    columns, rows = width / px, height / py
    values = [left, top, left + columns, top + rows]
    if any(v.denominator != 1 for v in values) or columns != tile_w or rows != tile_h:
        return "inexact"
    return " ".join(str(int(v)) for v in values)


for line in sys.stdin:
    fields = [int(v) for v in line.split()]
    if fields:
        print(answer(*fields), flush=True)
