"""Encoder of scale-mask maps (ScaleMaskData): which scales have data in which cells of an area."""
import struct


def pack_date(year, month, day):
    """Big-endian date word: bits 15-9 year - 2000, bits 8-5 month, bits 4-0 day."""
    return struct.pack(">H", (year - 2000) << 9 | month << 5 | day)


def bitmap(side, cells):
    """Cells (column, row) from the south-west, bit c + r * side, most significant bit first,
    padded to a multiple of four bytes."""
    data = bytearray((side * side + 31) // 32 * 4)
    for c, r in cells:
        if not (0 <= c < side and 0 <= r < side):
            raise ValueError(f"cell {c}, {r} outside a {side} x {side} bitmap")
        bit = c + r * side
        data[bit // 8] |= 0x80 >> (bit % 8)
    return bytes(data)


def encode_scale_mask(area_scale_id, levels, date=(2026, 12, 1)):
    """levels: {scale id i: set of set cells}; the bitmap of level i has 2^(S - i) cells a side."""
    mask = 0
    bitmaps = b""
    for level in sorted(levels, reverse=True):
        if not 0 <= level <= min(31, area_scale_id):
            raise ValueError(f"level {level} does not fit an area of scale id {area_scale_id}")
        mask |= 1 << level
        bitmaps += bitmap(2 ** (area_scale_id - level), levels[level])
    header = pack_date(*date) + bytes(2) + bytes(4) + bytes([area_scale_id]) + bytes(2)
    return header + struct.pack(">I", mask) + bitmaps
