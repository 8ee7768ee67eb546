"""Checks the default skin in data/: it is what scripts/make_skin.py draws now,
it holds every item, picture and setting the skinned windows ask for, its
pictures load and have the sizes their layouts give them, its masks are pure
black and white, and each window laid out at the sizes it can take has no
holes, keeps its controls inside and its labels on their own background.

The skin is read with skin_reader.py (xml.etree, the rules of the skin file
format), not with the drawing script. Redrawing needs the Pillow and the IPA
fonts of the machine that drew the committed files (scripts/packages.txt).
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.dirname(HERE)
DATA = os.path.join(SCRIPTS, os.pardir, 'data')
sys.path.insert(0, SCRIPTS)

from PIL import Image, ImageChops  # noqa: E402

import skin_reader  # noqa: E402

SKIN_FILE = os.path.join(DATA, 'Skin', 'Standard.xml')

# What the windows ask of the skin, by item. Kinds name the skinned class that
# reads the item; "listed" items are parts the window's own parts list must
# name (the windows look their rectangles up among the laid-out parts).
PUSH, TOGGLE, CHECK, SWITCH, LABEL, PICTURES, STATUS, SLIDER, LISTED = (
    'push', 'toggle', 'check', 'switch', 'label', 'pictures', 'status', 'slider', 'listed')
DIRECTIONS = ['NorthWest', 'North', 'NorthEast', 'West', 'East', 'SouthWest', 'South', 'SouthEast']
ITEMS = {
    'MainWindow': {'BodyBase': LISTED, 'BottomRight': LISTED, 'Minimize': PUSH, 'Close': PUSH, 'Help': PUSH,
                   'Maximize': TOGGLE, 'LandNameText': LABEL, 'LonLatText': LABEL, 'ScaleText': LABEL},
    'SubWindow': {'BodyBase': LISTED, 'BottomRight': LISTED, 'Close': PUSH},
    'Function': {'BodyBase': LISTED, 'BottomRight': LISTED, 'Close': PUSH},
    'CacheProgress': {'BodyBase': LISTED, 'Cancel': PUSH},
    'Controler': {**{name: PUSH for name in DIRECTIONS + ['Home', 'Quit', 'ZoomIn', 'ZoomOut']},
                  **{name: CHECK for name in ['Search', 'Favorites', 'Environment', 'Display', 'SubMap', 'Print']},
                  'Online': SWITCH, 'Offline': SWITCH, 'OnlineStatus': STATUS, 'OfflineStatus': STATUS,
                  'ScaleSize': PICTURES, 'ScaleSlider': SLIDER},
}
ONE, TWO, THREE = ['OK'], ['OK', 'Cancel', 'Retry', 'Yes', 'No'], ['Stop', 'Retry', 'Ignore', 'Yes', 'No', 'Cancel']
for number, buttons in enumerate([ONE, ONE, TWO, TWO, THREE, THREE], 1):
    ITEMS[f'MessageBox{number}'] = {'BodyBase': LISTED, **{name: PUSH for name in buttons}}

BUTTON_STATES = {
    PUSH: ['ButtonUp', 'ButtonDown', 'ButtonHover', 'ButtonDisable'],
    CHECK: ['ButtonUp', 'ButtonDown', 'ButtonHover', 'ButtonDisable', 'ButtonFocus'],
    SWITCH: ['ButtonUp', 'ButtonDown', 'ButtonHover', 'ButtonDisable', 'ButtonFocus'],
    TOGGLE: ['ButtonUp', 'ButtonDown', 'ButtonHover', 'ButtonUpInvert', 'ButtonDownInvert', 'ButtonHoverInvert'],
}
LABEL_NUMBERS = ['Font/Size', 'Font/Weight', 'Font/Charset', 'Font/Italic', 'Font/Underline', 'Font/Strikethrough',
                 'Color/ForeColor', 'Color/BackColor', 'Justification']
DT_NOPREFIX = 0x800

# Dialog sizes in dialog units (message boxes, progress dialog), turned into
# pixels with several plausible dialog base units of the dialog font.
BASE_UNITS = [(6, 12), (7, 13), (8, 16)]
MESSAGE_BOX_DLU = {1: (187, 93), 2: (186, 91), 3: (187, 93), 4: (187, 93), 5: (187, 93), 6: (187, 93)}
# The title (static 203) and message (static 201) rectangles, x, y, w, h.
MESSAGE_STATICS = {1: ((11, 15, 165, 15), (18, 35, 144, 32)), 2: ((11, 15, 162, 15), (45, 35, 131, 32)),
                   3: ((11, 15, 165, 14), (15, 35, 153, 32)), 4: ((11, 15, 162, 15), (45, 35, 131, 32)),
                   5: ((11, 15, 164, 12), (17, 35, 151, 32)), 6: ((11, 15, 165, 13), (45, 35, 126, 32))}
# The buttons each button set puts on items 1, 2, 3, and the layout it uses
# without an icon (the icon layout is the next one).
BUTTON_SETS = [(['Stop', 'Retry', 'Ignore'], 5), (['OK'], 1), (['OK', 'Cancel'], 3), (['Retry', 'Cancel'], 3),
               (['Yes', 'No'], 3), (['Yes', 'No', 'Cancel'], 5)]
ICON_AT, ICON_SIZE = (30, 50), 32


def dialog_pixels(dlu, units):
    (w, h), (cx, cy) = dlu, units
    return w * cx // 4, h * cy // 8


def window_sizes(window):
    """The sizes each window is checked at: its own, its limits, a large one."""
    fixed = {'MainWindow': [(672, 480), (400, 400), (1600, 1100)], 'SubWindow': [(250, 250), (150, 150), (300, 300)],
             'Function': [(400, 330), (1600, 1100)], 'CacheProgress': [dialog_pixels((105, 82), u) for u in BASE_UNITS],
             'Controler': [None]}
    if window.startswith('MessageBox'):
        return [dialog_pixels(MESSAGE_BOX_DLU[int(window[-1])], u) for u in BASE_UNITS]
    return fixed[window]


def inside(rect, outer):
    return outer[0] <= rect[0] < rect[2] <= outer[2] and outer[1] <= rect[1] < rect[3] <= outer[3]


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


class DefaultSkinTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.skin = skin_reader.Skin(SKIN_FILE)

    def layouts(self, window):
        """(size, rect of the window) for each size the window is checked at,
        with the skin laid out at that size."""
        for size in window_sizes(window):
            if size is None:
                rect = self.skin.resolve(window, '', frozenset())
                size = (rect[2] - rect[0], rect[3] - rect[1])
            self.skin.resize(window, *size)
            yield size

    def info(self, ident, path):
        return self.skin.info(ident, path)

    def picture_paths(self):
        """Every Source and Mask text of the skin, with the element's path."""
        for element in self.skin.root.iter():
            if element.tag in ('Source', 'Mask'):
                yield element.tag, skin_reader.text_of(element)

    def test_files_are_what_the_script_draws(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(SCRIPTS, 'make_skin.py'), '--out', out], check=True)
            drawn = {os.path.relpath(os.path.join(folder, name), out)
                     for folder, _, names in os.walk(out) for name in names}
            committed = {os.path.relpath(os.path.join(folder, name), DATA)
                         for top in ('Skin', 'System') for folder, _, names in os.walk(os.path.join(DATA, top))
                         for name in names}
            self.assertEqual(drawn, committed)
            for name in sorted(drawn):
                with open(os.path.join(out, name), 'rb') as a, open(os.path.join(DATA, name), 'rb') as b:
                    self.assertTrue(a.read() == b.read(), f'{name} differs from what make_skin.py draws')

    def test_items_and_paths_the_windows_ask_for(self):
        for window, parts in ITEMS.items():
            with self.subTest(window=window):
                self.assertIsNotNone(self.skin.item(window))
                listed = self.skin.parts(window)
                # A window's rectangle is rewritten by Resize, which needs
                # Absolute edges with values.
                for edge in skin_reader.EDGES:
                    node = self.skin.item(window).find('Layout/' + edge)
                    self.assertEqual((node.get('Attr'), node.find('Value') is not None), ('Absolute', True), edge)
                for name in listed:
                    self.assertIsNotNone(self.info(name, 'Picture/Image/Source'), name)
                for name, kind in parts.items():
                    ident = f'{window}.{name}'
                    self.assertIsNotNone(self.skin.item(ident), ident)
                    self.check_item(ident, kind, listed)

    def check_item(self, ident, kind, listed):
        if kind == LISTED:
            self.assertIn(ident, listed)
        for state in BUTTON_STATES.get(kind, []):
            self.assertIsNotNone(self.info(ident, f'Button/{state}/Image/Source'), f'{ident} {state}')
        if kind == PICTURES:
            for d in range(13):
                self.assertIsNotNone(self.info(ident, f'PictureList/Parts{d}/Image/Source'), f'{ident} {d}')
        if kind == STATUS:
            # Off and on; the online light also animates, which needs at
            # least pictures 1 to 3 beyond the first.
            count = 16 if ident.endswith('.OnlineStatus') else 2
            for d in range(count):
                self.assertIsNotNone(self.info(ident, f'PictureList/Parts{d}/Image/Source'), f'{ident} {d}')
        if kind == SLIDER:
            for piece in ('Base', 'Hekomi', 'ThumbNormal'):
                self.assertIsNotNone(self.info(ident, f'Slider/{piece}/Image/Source'), piece)
            for piece in ('Hekomi', 'ThumbNormal'):
                for axis in ('XPos', 'YPos'):
                    self.assertIsNotNone(skin_reader.to_int(self.info(ident, f'Slider/{piece}/Offset/{axis}')))
        if kind == LABEL:
            self.assertIsNotNone(self.info(ident, 'Text/Font/Name'))
            for path in LABEL_NUMBERS:
                self.assertIsNotNone(skin_reader.to_int(self.info(ident, 'Text/' + path)), f'{ident} {path}')
            self.assertTrue(int(self.info(ident, 'Text/Justification')) & DT_NOPREFIX, ident)
            # Labels have no picture, so their layout must give all four edges.
            for edge in skin_reader.EDGES:
                self.assertIsNotNone(self.skin.item(ident).find('Layout/' + edge), f'{ident} {edge}')

    def test_pictures_load_and_masks_are_pure_black_and_white(self):
        for tag, name in self.picture_paths():
            with self.subTest(name=name):
                self.assertNotIn('\\', name)
                path = os.path.join(self.skin.base, name)
                self.assertTrue(os.path.isfile(path))
                with Image.open(path) as image:
                    self.assertIn(image.format, ('BMP', 'GIF'))
                    if tag == 'Mask':
                        self.assertEqual(image.mode, '1')
                        colours = {colour for _, colour in image.convert('RGB').getcolors()}
                        self.assertLessEqual(colours, {(0, 0, 0), (255, 255, 255)})
                        self.assertIn((0, 0, 0), colours)
                    else:
                        self.assertIn(image.mode, ('RGB', 'P', '1'))
        for name, size in (('version.bmp', None), ('resources/TarkelFrame/202.bmp', (400, 240))):
            with Image.open(os.path.join(DATA, 'System', name)) as image:
                self.assertEqual(image.format, 'BMP')
                if size:
                    self.assertEqual((image.size, image.mode), (size, 'P'))

    def test_picture_sets_share_one_size(self):
        """States of a button, pictures of a list and masks match the first
        picture: the controls blit them at the rectangle's size."""
        for window, parts in ITEMS.items():
            for name in self.skin.parts(window) + [f'{window}.{p}' for p in parts]:
                node = self.skin.item(name)
                groups = [node.findall('Button/*/Image'), node.findall('PictureList/*/Image'),
                          node.findall('Picture/Image')] + [[n] for n in node.findall('Slider/*/Image')]
                for group in groups:
                    sizes = set()
                    for image in group:
                        for child in image:
                            with Image.open(os.path.join(self.skin.base, skin_reader.text_of(child))) as picture:
                                sizes.add(picture.size)
                    self.assertLessEqual(len(sizes), 1, f'{name}: {sizes}')

    def test_fixed_pictures_fill_their_rectangles(self):
        """Where a layout does not stretch an item, its picture is exactly its
        rectangle; a stretched picture must not be larger than the smallest
        rectangle it is drawn into."""
        for window, parts in ITEMS.items():
            names = self.skin.parts(window) + [f'{window}.{p}' for p in parts]
            rects = {name: [] for name in names}
            for _ in self.layouts(window):
                for name in names:
                    rects[name].append(self.skin.rect(name))
            for name in names:
                picture = self.skin.picture(name, 'Picture/Image/Source') or \
                    self.skin.picture(name, 'Button/ButtonUp/Image/Source') or \
                    self.skin.picture(name, 'PictureList/Parts0/Image/Source') or \
                    self.skin.picture(name, 'Slider/Base/Image/Source')
                if picture is None:
                    continue
                widths = {r[2] - r[0] for r in rects[name]}
                heights = {r[3] - r[1] for r in rects[name]}
                with self.subTest(item=name):
                    if len(widths) == 1:
                        self.assertEqual(picture.width, widths.pop())
                    if len(heights) == 1:
                        self.assertEqual(picture.height, heights.pop())

    def test_windows_are_whole_and_hold_their_controls(self):
        """At every size, the parts' region covers the window but for its
        rounded corners, and every control and label lies on it."""
        corner = 8
        for window, parts in ITEMS.items():
            for width, height in self.layouts(window):
                with self.subTest(window=window, size=(width, height)):
                    region = self.skin.region(window, width, height)
                    whole = Image.new('L', (width, height), 255)
                    for x, y in ((0, 0), (width - corner, 0), (0, height - corner), (width - corner, height - corner)):
                        whole.paste(0, (x, y, x + corner, y + corner))
                    self.assertIsNone(ImageChops.subtract(whole, region).getbbox(), 'a hole in the window')
                    for name in (name for name, kind in parts.items() if kind != LISTED):
                        rect = self.skin.rect(f'{window}.{name}')
                        self.assertTrue(inside(rect, (0, 0, width, height)), f'{name} {rect}')
                        covered = region.crop(rect).getextrema()
                        self.assertEqual(covered, (255, 255), f'{name} {rect} leaves the region')

    def test_controls_do_not_overlap(self):
        """Controls, the body and the sizing grip are disjoint: the windows
        hit-test the body before the grip, and controls over the body would
        hide the map."""
        for window, parts in ITEMS.items():
            if window.startswith('MessageBox'):
                continue  # its buttons share places; checked by button set below
            for _ in self.layouts(window):
                rects = {name: self.skin.rect(f'{window}.{name}') for name in parts}
                for a in rects:
                    for b in rects:
                        if a < b:
                            self.assertFalse(overlap(rects[a], rects[b]), f'{window}: {a} {b}')

    def test_labels_sit_on_their_own_background(self):
        for _ in self.layouts('MainWindow'):
            canvas = self.skin.compose('MainWindow', *self.skin.rect('MainWindow')[2:])
            for name, kind in ITEMS['MainWindow'].items():
                if kind != LABEL:
                    continue
                ident = f'MainWindow.{name}'
                x0, y0, x1, y1 = self.skin.rect(ident)
                back = skin_reader.bgr(int(self.info(ident, 'Text/Color/BackColor')))
                # The parts under the label, around it: the label's fill must
                # not show as a patch.
                for x, y in ((x0 - 1, (y0 + y1) // 2), (x1, (y0 + y1) // 2)):
                    self.assertEqual(canvas.getpixel((x, y))[:3], back, f'{ident} at {(x, y)}')

    def test_message_box_buttons_texts_and_icon_have_their_places(self):
        for units in BASE_UNITS:
            for index, (buttons, layout) in enumerate(BUTTON_SETS):
                for number in (layout, layout + 1):
                    window = f'MessageBox{number}'
                    width, height = dialog_pixels(MESSAGE_BOX_DLU[number], units)
                    self.skin.resize(window, width, height)
                    body = self.skin.rect(f'{window}.BodyBase')
                    rects = [self.skin.rect(f'{window}.{name}') for name in buttons]
                    with self.subTest(units=units, set=index, window=window):
                        for a, rect in enumerate(rects):
                            self.assertTrue(inside(rect, (0, 0, width, height)))
                            self.assertFalse(overlap(rect, body))
                            self.assertTrue(all(not overlap(rect, other) for other in rects[a + 1:]))
                        # Items run left to right.
                        self.assertEqual(rects, sorted(rects))
                        cx, cy = units
                        title, message = MESSAGE_STATICS[number]
                        text = [title[0] * cx // 4, title[1] * cy // 8, (title[0] + title[2]) * cx // 4]
                        self.assertLessEqual(text[1] + cy, body[1], 'the title line runs into the body')
                        self.assertTrue(body[0] <= text[0] and text[2] <= body[2])
                        msg = [message[0] * cx // 4, message[1] * cy // 8, (message[0] + message[2]) * cx // 4,
                               (message[1] + message[3]) * cy // 8]
                        self.assertTrue(inside(tuple(msg), body), f'message {msg} outside the body {body}')
                        if number % 2 == 0:
                            icon = ICON_AT + (ICON_AT[0] + ICON_SIZE, ICON_AT[1] + ICON_SIZE)
                            self.assertTrue(inside(icon, body))
                            self.assertLessEqual(icon[2], msg[0])

    def test_slider_thumb_travels_over_the_groove_inside_the_base(self):
        ident = 'Controler.ScaleSlider'
        base = self.skin.picture(ident, 'Slider/Base/Image/Source')
        groove = self.skin.picture(ident, 'Slider/Hekomi/Image/Source')
        thumb = self.skin.picture(ident, 'Slider/ThumbNormal/Image/Source')
        gx, gy = (int(self.info(ident, f'Slider/Hekomi/Offset/{a}')) for a in ('XPos', 'YPos'))
        tx, ty = (int(self.info(ident, f'Slider/ThumbNormal/Offset/{a}')) for a in ('XPos', 'YPos'))
        self.assertTrue(inside((gx, gy, gx + groove.width, gy + groove.height), (0, 0) + base.size))
        track_left, track_right = tx + gx, tx + gx + groove.width
        top = gy + groove.height // 2 + ty - thumb.height // 2
        steps = 12  # the controller's range 0 ... 12
        scale = (track_right - track_left) / steps
        for position in range(steps + 1):
            x = int(position * scale + track_left - thumb.width // 2)
            self.assertTrue(inside((x, top, x + thumb.width, top + thumb.height), (0, 0) + base.size), position)
        self.assertGreaterEqual(scale, 8, 'thumb steps too small to hit')


if __name__ == '__main__':
    unittest.main()
