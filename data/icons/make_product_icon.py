#!/usr/bin/env python3
"""Draws the product icon, ZenNet.ico: a map pin over a blue globe, as a
32 x 32 and a 16 x 16 image of 32-bit colour with an alpha channel.

Run from this folder: python3 make_product_icon.py
"""
import struct

SIZES = (32, 16)
OCEAN = (0x2E, 0x6F, 0xC8)
LAND = (0x4C, 0xA8, 0x4A)
PIN = (0xD8, 0x2C, 0x2C)
WHITE = (0xFF, 0xFF, 0xFF)


def colour_at(x, y, size):
    """The colour of the pixel centred at (x + 0.5, y + 0.5), or None."""
    u = (x + 0.5) / size
    v = (y + 0.5) / size
    # The pin: a disc above a point, in the upper right.
    px, py, pr = 0.66, 0.34, 0.22
    if (u - px) ** 2 + (v - py) ** 2 <= pr * pr:
        return WHITE if (u - px) ** 2 + (v - py) ** 2 <= (pr * 0.4) ** 2 else PIN
    if py <= v <= 0.78 and abs(u - px) <= pr * (0.78 - v) / (0.78 - py):
        return PIN
    # The globe: land in two bands across the ocean.
    gx, gy, gr = 0.42, 0.58, 0.40
    if (u - gx) ** 2 + (v - gy) ** 2 <= gr * gr:
        if 0.45 <= v <= 0.58 and u <= 0.55 or 0.68 <= v <= 0.8 and u >= 0.3:
            return LAND
        return OCEAN
    return None


def image(size, colour_of=None):
    """A DIB of a square icon image: header, bottom-up BGRA rows, then the
    AND mask. colour_of(x, y) gives an (r, g, b) or None for transparent; the
    product icon's by default."""
    colour_of = colour_of or (lambda x, y: colour_at(x, y, size))
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    mask_rows = []
    mask_stride = (size + 31) // 32 * 4
    for y in reversed(range(size)):
        row = bytearray()
        mask = bytearray(mask_stride)
        for x in range(size):
            colour = colour_of(x, y)
            if colour is None:
                row += bytes((0, 0, 0, 0))
                mask[x // 8] |= 0x80 >> (x % 8)
            else:
                r, g, b = colour
                row += bytes((b, g, r, 0xFF))
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    return header + b"".join(rows) + b"".join(mask_rows)


def icon_file(sizes=SIZES, images=None):
    """An icon file of square images, one per size; the product icon's by
    default."""
    images = images or [image(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, data in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(images)


if __name__ == "__main__":
    with open("ZenNet.ico", "wb") as out:
        out.write(icon_file())
