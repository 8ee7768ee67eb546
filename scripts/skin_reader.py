#!/usr/bin/env python3
"""Reads a skin file the way the viewer's skin manager and skinned windows do,
independently of the script that draws the default skin: item lookup (first in
document order, parts only inside their window), free-form data by relative
paths, rectangles from Absolute and Relative edges with natural picture sizes
for missing edges, window regions from the parts' masks (black inside), and a
picture of each window put together from its parts and controls.

Usage: skin_reader.py SKIN.xml [--preview OUT.png] [--rects|--region WINDOW WIDTH HEIGHT]
                        [--paint WINDOW WIDTH HEIGHT OUT.ppm]
  --preview draws every window of the skin at its own size, and the resizable
  ones at a second size, onto one sheet for looking at them;
  --rects prints the rectangle of every item of a window laid out at a size,
  --region its region as one rectangle per run of a row, and --paint writes
  its parts as painted (a binary PPM).
Needs Pillow.
"""

import argparse
import os
import xml.etree.ElementTree as ET

from PIL import Image, ImageDraw, ImageFont

SIDES = ('Left', 'Top', 'Right', 'Bottom')
EDGES = ('LeftPos', 'TopPos', 'RightPos', 'BottomPos')
NATURAL_SIZE_PATHS = ('Button/ButtonUp/Image/Source', 'Slider/Base/Image/Source', 'Picture/Image/Source',
                      'Image/Source', 'PictureList/Parts0/Image/Source')


def text_of(node):
    return (node.text or '').strip() if node is not None else ''


def to_int(value):
    """Decimal text with an optional sign; None when it is not one."""
    try:
        return int(value, 10) if value and value.lstrip('+-').isdigit() else None
    except ValueError:
        return None


class Skin:
    def __init__(self, path):
        self.path = path
        self.base = os.path.dirname(os.path.abspath(path))
        self.root = ET.parse(path).getroot()
        self.sizes = {}
        self.loaded = {}

    # -- lookup ------------------------------------------------------------
    def windows(self):
        return self.root.findall('ObjectItem')

    def item(self, ident, context=''):
        owner = ident.split('.', 1)[0] if '.' in ident and not context else context
        if owner == ident:
            owner = ''
        candidates = self.root.findall('ObjectItem')
        if owner:
            window = next((c for c in candidates if text_of(c.find('ObjectID')) == owner), None)
            if window is None:
                return None
            candidates = window.findall('ObjectItem')
        return next((c for c in candidates if text_of(c.find('ObjectID')) == ident), None)

    def info(self, ident, path):
        item = self.item(ident)
        text = text_of(item.find(path)) if item is not None else ''
        return text or None

    def image_path(self, ident, path):
        name = self.info(ident, path)
        return os.path.join(self.base, name.replace('\\', '/')) if name else None

    def picture(self, ident, path):
        """The picture at an item's path, loaded (and kept), or None."""
        name = self.image_path(ident, path)
        if not name:
            return None
        if name not in self.loaded:
            with Image.open(name) as image:
                image.load()
                self.loaded[name] = image.copy()
        return self.loaded[name]

    # -- rectangles --------------------------------------------------------
    def natural_size(self, ident, node):
        if ident not in self.sizes:
            size = (0, 0)
            for path in NATURAL_SIZE_PATHS:
                if node.find(path) is not None:
                    name = text_of(node.find(path)).replace('\\', '/')
                    try:
                        with Image.open(os.path.join(self.base, name)) as image:
                            size = image.size
                    except OSError:
                        pass
                    break
            self.sizes[ident] = size
        return self.sizes[ident]

    def resolve(self, ident, context, busy):
        """The absolute rectangle of an item, or None when it is not found.
        Edges that cannot be evaluated, cycles included, count as 0."""
        node = self.item(ident, context)
        if node is None:
            return None
        if not context and '.' in ident:
            context = ident.split('.', 1)[0]
        busy = busy | {ident}
        values, missing = [0, 0, 0, 0], []
        for index, name in enumerate(EDGES):
            edge = node.find('Layout/' + name)
            if edge is None:
                w, h = self.natural_size(ident, node)
                values[index] = (-w, -h, w, h)[index]
                missing.append(index)
                continue
            values[index] = self.edge_value(edge, index, context, busy)
        provisional = list(values)
        for index in missing:
            opposite = (index + 2) % 4
            values[index] = provisional[opposite] + provisional[index]
        if 0 in missing and 2 in missing:
            values[0] = values[2] = 0
        if 1 in missing and 3 in missing:
            values[1] = values[3] = 0
        return tuple(values)

    def edge_value(self, edge, index, context, busy):
        attr = edge.get('Attr', '')
        if attr == 'Absolute':
            value = edge.find('Value')
            return to_int(text_of(value)) or 0 if value is not None else 0
        if attr != 'Relative':
            return 0
        ref, side = text_of(edge.find('ID')), text_of(edge.find('Side'))
        if not ref or (ref.split('.', 1)[0] if '.' in ref else ref) != context or not context:
            return 0
        if side not in SIDES or SIDES.index(side) % 2 != index % 2 or ref in busy:
            return 0
        rect = self.resolve(ref, context, busy)
        if rect is None:
            return 0
        space = edge.find('Space')
        if space is not None:
            amount = to_int(text_of(space))
            if amount is None:
                return 0
            return rect[SIDES.index(side)] + amount
        return rect[SIDES.index(side)]

    def rect(self, ident):
        """The item's rectangle as GetRect answers it: a part's relative to its
        window's left and top."""
        rect = self.resolve(ident, '', frozenset())
        if rect is None or '.' not in ident:
            return rect
        window = self.resolve(ident.split('.', 1)[0], '', frozenset())
        if window is None:
            return None
        return (rect[0] - window[0], rect[1] - window[1], rect[2] - window[0], rect[3] - window[1])

    def resize(self, window, width, height):
        """Writes the window's client rectangle into its Absolute edges."""
        node = self.item(window)
        for name, value in zip(EDGES, (0, 0, width, height)):
            node.find(f'Layout/{name}/Value').text = str(value)

    # -- windows -----------------------------------------------------------
    def parts(self, window):
        text = self.info(window, 'Window/PartsList') or ''
        for separator in ',\x07\n\t':
            text = text.replace(separator, ' ')
        return text.split()

    def region(self, window, width, height):
        """The window region at a size, as an 'L' image (255 inside)."""
        self.resize(window, width, height)
        region = Image.new('L', (width, height), 0)
        for part in self.parts(window):
            x0, y0, x1, y1 = self.rect(part)
            if x1 <= x0 or y1 <= y0:
                continue
            mask = self.picture(part, 'Picture/Image/Mask')
            if mask is None:
                region.paste(255, (x0, y0, x1, y1))
                continue
            region.paste(255, (x0, y0), black_pixels(mask.resize((x1 - x0, y1 - y0), Image.NEAREST)))
        return region

    def compose(self, window, width, height, font_file=None):
        """The window as the toolkit paints it: parts stretched onto their
        rectangles in list order, child controls in their Up (or first)
        picture, labels filled and lettered, all clipped to the region."""
        region = self.region(window, width, height)
        canvas = self.paint_parts(window)
        for node in self.item(window).findall('ObjectItem'):
            ident = text_of(node.find('ObjectID'))
            if ident in self.parts(window):
                continue
            self.paint_control(canvas, ident, font_file)
        out = Image.new('RGBA', (width, height), (0, 0, 0, 0))
        out.paste(canvas, (0, 0), region)
        return out

    def paint_parts(self, window):
        """The window's parts as its skin paints them at the size last laid
        out: each picture stretched (nearest pixel) onto its rectangle."""
        rect = self.rect(window)
        canvas = Image.new('RGB', (rect[2] - rect[0], rect[3] - rect[1]), (0, 0, 0))
        for part in self.parts(window):
            x0, y0, x1, y1 = self.rect(part)
            picture = self.picture(part, 'Picture/Image/Source')
            if picture is not None and x1 > x0 and y1 > y0:
                canvas.paste(picture.convert('RGB').resize((x1 - x0, y1 - y0), Image.NEAREST), (x0, y0))
        return canvas

    def paint_control(self, canvas, ident, font_file):
        rect = self.rect(ident)
        x0, y0, x1, y1 = rect
        for path in ('Button/ButtonUp/Image/Source', 'PictureList/Parts4/Image/Source',
                     'PictureList/Parts1/Image/Source', 'Slider/Base/Image/Source'):
            picture = self.picture(ident, path)
            if picture is None:
                continue
            mask_path = path.rsplit('/', 1)[0] + '/Mask'
            if path.startswith('PictureList'):
                mask_path = 'PictureList/Parts0/Image/Mask'
            mask = self.picture(ident, mask_path)
            canvas.paste(picture.convert('RGB'), (x0, y0), black_pixels(mask) if mask else None)
            if path.startswith('Slider'):
                self.paint_slider(canvas, ident, x0, y0)
            return
        back = self.info(ident, 'Text/Color/BackColor')
        if back is not None:
            fore = int(self.info(ident, 'Text/Color/ForeColor'))
            ImageDraw.Draw(canvas).rectangle([x0, y0, x1 - 1, y1 - 1], fill=bgr(int(back)))
            sample = {'LandNameText': '東京都千代田区丸の内', 'LonLatText': 'E139.45.30.5 N35.40.20.3',
                      'ScaleText': '1/25,000'}.get(ident.split('.', 1)[1], ident)
            size = round(int(self.info(ident, 'Text/Font/Size') or 90000) / 10000 * 96 / 72)
            if not font_file:
                return
            face = ImageFont.truetype(font_file, size)
            flags = int(self.info(ident, 'Text/Justification') or 0)
            anchor, x = ('rm', x1) if flags & 2 else ('mm', (x0 + x1) / 2) if flags & 1 else ('lm', x0)
            ImageDraw.Draw(canvas).text((x, (y0 + y1) / 2), sample, font=face, fill=bgr(fore), anchor=anchor)

    def paint_slider(self, canvas, ident, x0, y0):
        def offset(name):
            return to_int(self.info(ident, f'Slider/{name}/Offset/XPos') or '0'), \
                to_int(self.info(ident, f'Slider/{name}/Offset/YPos') or '0')
        groove = self.picture(ident, 'Slider/Hekomi/Image/Source')
        gx, gy = offset('Hekomi')
        canvas.paste(groove.convert('RGB'), (x0 + gx, y0 + gy))
        thumb = self.picture(ident, 'Slider/ThumbNormal/Image/Source')
        tx, ty = offset('ThumbNormal')
        # The thumb at position 8 of 0..12, centred on its track point.
        left = tx + gx + (groove.width * 8) // 12 - thumb.width // 2
        top = gy + groove.height // 2 + ty - thumb.height // 2
        mask = self.picture(ident, 'Slider/ThumbNormal/Image/Mask')
        canvas.paste(thumb.convert('RGB'), (x0 + left, y0 + top), black_pixels(mask) if mask else None)


def bgr(colorref):
    return (colorref & 0xFF, colorref >> 8 & 0xFF, colorref >> 16 & 0xFF)


def black_pixels(mask):
    """An 'L' image, 255 where the mask pixel is pure black."""
    return mask.convert('RGB').convert('L', (1, 1, 1, 0)).point(lambda v: 255 if v == 0 else 0)


def preview(skin, sizes, out, font_file):
    tiles = []
    for window in skin.windows():
        ident = text_of(window.find('ObjectID'))
        for size in sizes.get(ident, [None]):
            if size is None:
                rect = skin.resolve(ident, '', frozenset())
                size = rect[2] - rect[0], rect[3] - rect[1]
            width, height = size
            tiles.append((f'{ident} {width}x{height}', skin.compose(ident, width, height, font_file)))
    pad, sheet_w = 24, 1400
    x = y = row_h = 0
    placed = []
    for name, tile in tiles:
        if x + tile.width > sheet_w:
            x, y, row_h = 0, y + row_h + pad, 0
        placed.append((name, tile, x, y))
        x += tile.width + pad
        row_h = max(row_h, tile.height + 16)
    sheet = Image.new('RGB', (sheet_w, y + row_h + pad), (0x80, 0x90, 0x70))
    draw = ImageDraw.Draw(sheet)
    for name, tile, x, y in placed:
        sheet.paste(tile, (x, y + 14), tile)
        draw.text((x, y), name, fill=(0, 0, 0))
    sheet.save(out)


def print_rects(skin, window, width, height):
    """After laying the window out at a size, one line per item of it:
    identifier and the rectangle GetRect answers."""
    skin.resize(window, width, height)
    for node in [skin.item(window)] + skin.item(window).findall('ObjectItem'):
        ident = text_of(node.find('ObjectID'))
        print(ident, *skin.rect(ident))


def print_region(skin, window, width, height):
    """The window region at a size as rectangles, one run of a row a line."""
    region = skin.region(window, width, height)
    for y in range(height):
        x = 0
        while x < width:
            if region.getpixel((x, y)):
                start = x
                while x < width and region.getpixel((x, y)):
                    x += 1
                print(start, y, x, y + 1)
            x += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('skin')
    parser.add_argument('--preview', help='write the sheet of windows here')
    parser.add_argument('--rects', nargs=3, metavar=('WINDOW', 'WIDTH', 'HEIGHT'),
                        help='print the rectangles of a window\'s items laid out at a size')
    parser.add_argument('--region', nargs=3, metavar=('WINDOW', 'WIDTH', 'HEIGHT'),
                        help='print the window region at a size as rectangles, a row run a line')
    parser.add_argument('--paint', nargs=4, metavar=('WINDOW', 'WIDTH', 'HEIGHT', 'OUT'),
                        help='write the window\'s parts painted at a size as a binary PPM')
    parser.add_argument('--font', default='/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf')
    args = parser.parse_args()
    skin = Skin(args.skin)
    if args.rects:
        print_rects(skin, args.rects[0], int(args.rects[1]), int(args.rects[2]))
    if args.region:
        print_region(skin, args.region[0], int(args.region[1]), int(args.region[2]))
    if args.paint:
        skin.resize(args.paint[0], int(args.paint[1]), int(args.paint[2]))
        skin.paint_parts(args.paint[0]).save(args.paint[3], 'PPM')
    if args.preview:
        sizes = {'MainWindow': [None, (400, 400)], 'SubWindow': [None, (150, 150)], 'Function': [None, (560, 420)],
                 'MessageBox5': [None, (328, 151)], 'CacheProgress': [None, (183, 133)]}
        preview(skin, sizes, args.preview, args.font)


if __name__ == '__main__':
    main()
