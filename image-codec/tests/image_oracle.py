"""Pictures made and read by Pillow, for the image codec's tests.

  pattern-gif W H COLORS OUT [interlace] [transparent=I]  a test pattern as GIF
  pattern-bmp W H MODE OUT                                a test pattern as BMP (mode 1, P or RGB)
  indexes IN OUT          the first frame's palette indexes (W, H as 16-bit, then rows top down)
  rgb IN OUT              the picture as RGB bytes, rows top down
  local-table IN OUT      the GIF with its global colour table moved into the image's local one
"""
import sys

from PIL import Image


def pattern(width, height, colors):
    image = Image.new("P", (width, height))
    image.putpalette([v for i in range(256) for v in ((i * 37 + 5) % 256, (i * 71 + 9) % 256, (255 - i * 11) % 256)])
    image.putdata([(x // 3 + y * 5) % colors for y in range(height) for x in range(width)])
    return image


def main(argv):
    command = argv[0]
    if command == "pattern-gif":
        width, height, colors, out = int(argv[1]), int(argv[2]), int(argv[3]), argv[4]
        options = {}
        for extra in argv[5:]:
            if extra == "interlace":
                options["interlace"] = True
            elif extra.startswith("transparent="):
                options["transparency"] = int(extra.split("=")[1])
        pattern(width, height, colors).save(out, "GIF", **options)
    elif command == "pattern-bmp":
        width, height, mode, out = int(argv[1]), int(argv[2]), argv[3], argv[4]
        pattern(width, height, 2 if mode == "1" else 40).convert(mode).save(out, "BMP")
    elif command == "indexes":
        image = Image.open(argv[1])
        assert image.mode == "P", image.mode
        width, height = image.size
        with open(argv[2], "wb") as out:
            out.write(width.to_bytes(2, "little") + height.to_bytes(2, "little") + image.tobytes())
    elif command == "rgb":
        with open(argv[2], "wb") as out:
            out.write(Image.open(argv[1]).convert("RGB").tobytes())
    elif command == "local-table":
        data = bytearray(open(argv[1], "rb").read())
        flags = data[10]
        assert flags & 0x80
        table_size = 3 * (2 << (flags & 7))
        table = data[13:13 + table_size]
        rest = data[13 + table_size:]
        pos = 0
        while rest[pos] == 0x21:  # extensions up to the image
            pos += 2
            while rest[pos]:
                pos += rest[pos] + 1
            pos += 1
        assert rest[pos] == 0x2C
        descriptor = rest[pos:pos + 10]
        descriptor[9] = (descriptor[9] & 0x40) | 0x80 | (flags & 7)
        out = data[:10] + bytes([flags & 0x70]) + data[11:13] + rest[:pos] + descriptor + table + rest[pos + 10:]
        open(argv[2], "wb").write(out)
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main(sys.argv[1:])
