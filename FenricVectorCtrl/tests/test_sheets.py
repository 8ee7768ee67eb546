"""Checks the committed symbol and icon sheets: they are what make_sheets.py draws
now, their headers and colour tables are what the renderers load, their cells hold
what the renderers cut out of them, and independent decoders (our own reader below,
ImageMagick, and Pillow where it is installed) read the same pixels."""

import os
import shutil
import struct
import subprocess
import sys
import unittest

# The sheets and the script that draws them live in the component's resources.
SHEETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'resources')
sys.path.insert(0, SHEETS)
import make_sheets  # noqa: E402

try:
    import PIL.Image
except ImportError:
    PIL = None


def read_bmp(data):
    """Header fields, colour table and pixel values (top row first) of a BMP with a
    40-byte info header, uncompressed 1/4/8 bits or RLE8."""
    magic, file_size, _, _, offset = struct.unpack_from('<2sIHHI', data, 0)
    (header_size, width, height, planes, bits, compression, image_size,
     _, _, colours_used, _) = struct.unpack_from('<IiiHHIIiiII', data, 14)
    colour_count = colours_used or (1 << bits)
    table = [tuple(data[54 + 4 * i + k] for k in (2, 1, 0, 3)) for i in range(colour_count)]
    body = data[offset:]
    rows = [[0] * width for _ in range(height)]   # bottom-up, as stored
    if compression == make_sheets.BI_RLE8:
        x = y = i = 0
        while True:
            count, value = body[i], body[i + 1]
            i += 2
            if count:
                for _ in range(count):
                    rows[y][x] = value
                    x += 1
            elif value == 0:
                x, y = 0, y + 1
            elif value == 1:
                break
            elif value == 2:
                x, y = x + body[i], y + body[i + 1]
                i += 2
            else:
                for v in body[i:i + value]:
                    rows[y][x] = v
                    x += 1
                i += value + (value & 1)
        consumed = i
    else:
        stride = (width * bits + 31) // 32 * 4
        for y in range(height):
            line = body[y * stride:(y + 1) * stride]
            for x in range(width):
                bit = x * bits
                rows[y][x] = (line[bit // 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
        consumed = stride * height
    return {
        'magic': magic, 'file_size': file_size, 'offset': offset, 'header_size': header_size,
        'width': width, 'height': height, 'planes': planes, 'bits': bits,
        'compression': compression, 'image_size': image_size, 'colours_used': colours_used,
        'table': table, 'consumed': consumed, 'pixels': rows[::-1],
    }


class SheetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.built = make_sheets.build()
        cls.files = {}
        for name in cls.built:
            with open(os.path.join(SHEETS, name), 'rb') as f:
                cls.files[name] = f.read()
        cls.bmp = {name: read_bmp(data) for name, data in cls.files.items()}

    def test_committed_files_are_what_the_script_draws(self):
        for name, data in self.built.items():
            with self.subTest(name):
                self.assertEqual(self.files[name], data,
                                 'run make_sheets.py and commit its output')

    def test_headers(self):
        expected = {   # name: width, height, bits, compression, colour table entries
            '201.bmp': (768, 624, 8, make_sheets.BI_RLE8, 256),
            '202.bmp': (768, 624, 1, make_sheets.BI_RGB, 2),
            '203.bmp': (512, 352, 4, make_sheets.BI_RGB, 16),
            '204.bmp': (512, 352, 1, make_sheets.BI_RGB, 2),
        }
        for name, (width, height, bits, compression, colours) in expected.items():
            with self.subTest(name):
                b, data = self.bmp[name], self.files[name]
                self.assertEqual((b['magic'], b['header_size'], b['planes']), (b'BM', 40, 1))
                self.assertEqual((b['width'], b['height'], b['bits'], b['compression']),
                                 (width, height, bits, compression))
                self.assertEqual(b['colours_used'], colours)
                self.assertEqual(b['offset'], 14 + 40 + 4 * colours)
                self.assertEqual(b['file_size'], len(data))
                self.assertEqual(b['image_size'], len(data) - b['offset'])
                self.assertEqual(b['consumed'], b['image_size'])
                self.assertTrue(all(entry[3] == 0 for entry in b['table']))

    def test_colour_tables(self):
        palette = make_sheets.default_palette()
        table = self.bmp['201.bmp']['table']
        for index in set(make_sheets.PALETTE_INDEX.values()):
            self.assertEqual(table[index][:3], palette[index])
        # The symbols use fixed entries of the default map palette only.
        self.assertEqual([table[i][:3] for i in (0, 1, 4, 7, 196)],
                         [(0, 0, 0), (255, 0, 0), (0, 0, 255), (255, 255, 255), (0, 0, 128)])
        for name in ('202.bmp', '204.bmp'):
            self.assertEqual([e[:3] for e in self.bmp[name]['table']],
                             [(0, 0, 0), (255, 255, 255)])
        self.assertEqual([e[:3] for e in self.bmp['203.bmp']['table']], make_sheets.ICON_COLOURS)

    def test_masks_match_transparency(self):
        symbols, symbol_mask = self.bmp['201.bmp']['pixels'], self.bmp['202.bmp']['pixels']
        icons, icon_mask = self.bmp['203.bmp']['pixels'], self.bmp['204.bmp']['pixels']
        for y in range(624):
            self.assertEqual(symbol_mask[y], [int(v == 255) for v in symbols[y]])
        for y in range(352):
            # Where the mask keeps the map, the colour half must be black so that
            # XORing it in changes nothing.
            for x in range(512):
                if icon_mask[y][x]:
                    self.assertEqual(icons[y][x], 0, (x, y))

    def cell(self, name, size, n, span=1):
        pixels = self.bmp[name]['pixels']
        left, top = (n % 16) * size, (n // 16) * size
        return [row[left:left + size * span] for row in pixels[top:top + size * span]]

    def test_cells(self):
        # Every mark code names a picture in both sheets, drawn only in the symbol
        # colours; in the icons, what is painted is what the mask leaves out.
        symbol_values = set(make_sheets.PALETTE_INDEX.values()) | {255}
        for n in range(176):
            with self.subTest(mark=n):
                symbol = [v for row in self.cell('201.bmp', 48, n) for v in row]
                self.assertLessEqual(set(symbol), symbol_values)
                self.assertGreater(len(symbol) - symbol.count(255), len(symbol) // 10)
                icon_mask = [v for row in self.cell('204.bmp', 32, n) for v in row]
                self.assertGreater(icon_mask.count(0), len(icon_mask) // 10)
        # Rows 11 and 12 hold the four shield blocks and nothing else.
        for n in range(176, 208):
            in_block = (n % 16) < 8
            values = {v for row in self.cell('201.bmp', 48, n) for v in row}
            self.assertEqual(values == {255}, not in_block, n)

    def test_shields_leave_the_number_area_blue(self):
        # The renderer writes the number in white (palette entry 7 / RGB white)
        # centred on the block: the middle of every shield must be the blue field.
        blue8, blue4 = make_sheets.PALETTE_INDEX['b'], make_sheets.ICON_INDEX['b']
        for cell, (kind, wide) in make_sheets.SHIELD_BLOCKS.items():
            block = self.cell('201.bmp', 48, cell, span=2)
            width = 48 if wide else 30   # three digits or two, about 15 pixels each
            area = [row[48 - width // 2:48 + width // 2] for row in block[33:63]]
            self.assertEqual({v for row in area for v in row}, {blue8}, cell)
        for icon in range(2, 6):
            cell = self.cell('203.bmp', 32, icon)
            width = 16 if icon % 2 else 10
            area = [row[16 - width // 2:16 + width // 2] for row in cell[12:20]]
            self.assertEqual({v for row in area for v in row}, {blue4}, icon)

    @unittest.skipUnless(shutil.which('convert') and shutil.which('identify'), 'ImageMagick')
    def test_imagemagick_reads_the_same(self):
        for name, (geometry, colours, compression) in {
                '201.bmp': ('768x624', '256', 'RLE'), '202.bmp': ('768x624', '2', 'None'),
                '203.bmp': ('512x352', '16', 'None'), '204.bmp': ('512x352', '2', 'None')}.items():
            with self.subTest(name):
                path = os.path.join(SHEETS, name)
                verbose = subprocess.run(['identify', '-verbose', path], check=True,
                                         capture_output=True, text=True).stdout
                self.assertIn('Geometry: %s+0+0' % geometry, verbose)
                self.assertIn('Colormap entries: %s\n' % colours, verbose)
                self.assertIn('Compression: %s' % compression, verbose)
                rgb = subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], check=True,
                                     capture_output=True).stdout
                b = self.bmp[name]
                expected = bytes(c for row in b['pixels'] for v in row for c in b['table'][v][:3])
                self.assertEqual(rgb, expected)

    @unittest.skipUnless(PIL, 'Pillow')
    def test_pillow_reads_the_same(self):
        for name, b in self.bmp.items():
            with self.subTest(name):
                picture = PIL.Image.open(os.path.join(SHEETS, name))
                self.assertEqual(picture.size, (b['width'], b['height']))
                values = list(picture.getdata())
                if picture.mode == '1':
                    values = [int(v != 0) for v in values]
                self.assertEqual(values, [v for row in b['pixels'] for v in row])


if __name__ == '__main__':
    unittest.main()
