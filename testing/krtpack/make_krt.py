"""Local raster packages (".krt") for tests, written field by field from the
package layout, independent of the reader under test.

Usage: make_krt.py SPEC.json OUT.krt

SPEC is a JSON object:
  magic      "MP" or "mp" (default "MP"), or any two characters
  version    16-bit value (default 0)
  bpp, tile_px [w, h], tile11 [w, h]   header fields (defaults 8, [320, 240], [3600, 2400])
  header_bytes  write only this many header bytes (default 40)
  chunks     list of objects, in file order:
    {"tag": "C-", "colors": [[r, g, b], ...]}
    {"tag": "L-" or "l-", "level": L, "x": X, "y": Y, "gif": "path" or "data": "hex"}
       (without "level" the chunk is written raw, as any other)
       a tile; "unit": [ux, uy] with optional "pixels": [dx, dy] places it at
       the unit's north-west corner moved by whole pixels of its level
       (east and south) instead of x and y; "length" overrides the length field
    {"tag": any, "data": "hex"}       any other chunk with that payload
    {"tag": "--"}                     the end
"""
import json
import struct
import sys


def unit_size(level):
    """A unit's width and height in positions at a level: 900 x 600 at level 13."""
    if level <= 13:
        return 900 << (13 - level), 600 << (13 - level)
    return 900 >> (level - 13), 600 >> (level - 13)


def tile_position(level, unit, pixels):
    """x (west) and y (south) of a unit-sized tile at the unit's corner moved
    east and south by whole pixels of its level. A pixel edge that falls
    between two positions is written as the position just east or north of
    it, so that snapping down to the pixel grid finds that edge again."""
    width, height = unit_size(level)
    dx, dy = pixels
    east = -((-dx * width) // 320)  # rounded up
    south = (dy * height) // 240  # rounded down, so the edge rounds up northward
    return unit[0] * 900 + east, unit[1] * 600 - south


def chunk(tag, payload, length=None):
    return tag.encode("ascii") + struct.pack("<I", len(payload) if length is None else length) + payload


def build(spec):
    tile_w, tile_h = spec.get("tile_px", [320, 240])
    w11, h11 = spec.get("tile11", [3600, 2400])
    header = spec.get("magic", "MP").encode("ascii") + struct.pack("<H", spec.get("version", 0))
    header += bytes(16) + struct.pack("<h", spec.get("bpp", 8)) + bytes(2)
    header += struct.pack("<hhii", tile_w, tile_h, w11, h11) + bytes(4)
    out = header[: spec.get("header_bytes", 40)]
    for c in spec.get("chunks", []):
        tag = c["tag"]
        if tag == "C-":
            payload = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in c["colors"])
        elif tag in ("L-", "l-") and "level" in c:
            if "unit" in c:
                x, y = tile_position(c["level"], c["unit"], c.get("pixels", [0, 0]))
            else:
                x, y = c["x"], c["y"]
            data = open(c["gif"], "rb").read() if "gif" in c else bytes.fromhex(c.get("data", ""))
            payload = struct.pack("<hhii", c["level"], 0, x, y) + data
        else:
            payload = bytes.fromhex(c.get("data", ""))
        out += chunk(tag, payload, c.get("length"))
    return out


def main(argv):
    with open(argv[0]) as f:
        spec = json.load(f)
    with open(argv[1], "wb") as f:
        f.write(build(spec))


if __name__ == "__main__":
    main(sys.argv[1:])
