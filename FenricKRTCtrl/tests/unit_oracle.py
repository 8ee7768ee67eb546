"""Map units and their tiles, made and composed by Pillow independently of
the provider under test.

  tile OUT.gif W H SEED        a W x H GIF of blocks in a few colours, with its own palette
  compose OUT.rgb R G B [TILE.gif LEFT TOP RIGHT BOTTOM [PALETTE.bin]]...
      a 320 x 240 unit: the background colour, then each tile pasted at
      (LEFT, TOP) and cut to RIGHT - LEFT by BOTTOM - TOP pixels from its own
      top-left corner, in the colours of PALETTE.bin (RGBQUADs) when given;
      written as RGB bytes, rows top down
"""
import random
import sys

from PIL import Image


def tile(out, width, height, seed):
    rng = random.Random(seed)
    image = Image.new("P", (width, height))
    palette = [rng.randrange(256) for _ in range(16 * 3)]
    image.putpalette(palette)
    pixels = []
    for y in range(height):
        for x in range(width):
            pixels.append((x // 13 + (y // 11) * 3 + seed) % 16)
    image.putdata(pixels)
    image.save(out, "GIF")


def compose(out, background, tiles):
    unit = Image.new("RGB", (320, 240), background)
    for path, left, top, right, bottom, palette in tiles:
        image = Image.open(path)
        if palette:
            data = open(palette, "rb").read()
            colors = []
            for i in range(0, len(data), 4):
                colors += [data[i + 2], data[i + 1], data[i]]
            image = image.copy()
            image.putpalette(colors + [0] * (768 - len(colors)))
        image = image.convert("RGB")
        width = min(right - left, image.width)
        height = min(bottom - top, image.height)
        unit.paste(image.crop((0, 0, width, height)), (left, top))
    open(out, "wb").write(unit.tobytes())


def main(argv):
    if argv[0] == "tile":
        tile(argv[1], int(argv[2]), int(argv[3]), int(argv[4]))
    elif argv[0] == "compose":
        out, background, rest = argv[1], tuple(int(v) for v in argv[2:5]), argv[5:]
        tiles = []
        while rest:
            path, box, rest = rest[0], [int(v) for v in rest[1:5]], rest[5:]
            palette = None
            if rest and rest[0].endswith(".bin"):
                palette, rest = rest[0], rest[1:]
            tiles.append((path, *box, palette))
        compose(out, background, tiles)
    else:
        raise SystemExit("unknown command " + argv[0])


if __name__ == "__main__":
    main(sys.argv[1:])
