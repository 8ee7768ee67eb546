#!/usr/bin/env python3
"""Draws the default skin of the viewer and writes its skin file.

Output, under the data folder (default: the repository's data/):
  Skin/Standard.xml          the skin file (the user profile's default skin name
                             is "Standard"); image paths in it are relative to Skin/
  Skin/Standard/*.bmp        every picture and mask it names
  System/version.bmp         the about box picture
  System/resources/TarkelFrame/202.bmp
                             the splash picture (400 x 240, 256 colours), the
                             frame's bitmap resource 202

Pictures are 24-bit BMPs (the splash 8-bit), masks 1-bit BMPs that are black
inside the shape and white outside, and nothing else. Shapes are drawn four
times larger and reduced, so their edges are smooth against the colour they sit
on; a mask pixel is inside when at least half of it is covered.

Every skinned window is laid out from its own edges: its frame is cut into
nine parts (fixed corners with masks for the rounded silhouette, stretched
edges and centre), so the message boxes and dialogs fit whatever size their
templates get, and the map windows follow the user's resizing. The controller
is a fixed panel and auto-sizes to it.

Usage: make_skin.py [--out DIR] [--sheet FILE]
  --sheet writes a contact sheet of every picture (PNG) for looking at them.
Needs Pillow (Debian python3-pil) and the IPA Gothic font (fonts-ipafont-gothic).
"""

import argparse
import math
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

from PIL import Image, ImageDraw, ImageFont

SKIN_NAME = 'Standard'
SS = 4  # supersampling factor for shapes

# ---------------------------------------------------------------------------
# Palette: a dark navy frame around the map, light panels, one blue accent.

NAVY = (0x1E, 0x3A, 0x5F)
NAVY_HOVER = (0x2D, 0x51, 0x7D)
NAVY_DOWN = (0x12, 0x26, 0x3E)
NAVY_ICON = (0xD3, 0xDE, 0xEA)
NAVY_DIM = (0x5C, 0x73, 0x8F)
ACCENT = (0x2F, 0x80, 0xED)
ACCENT_HOVER = (0x4C, 0x94, 0xF2)
ACCENT_DOWN = (0x1D, 0x63, 0xC6)
ACCENT_TINT = (0xE4, 0xEF, 0xFD)
PANEL = (0xF2, 0xF5, 0xF8)
PAD = (0xE3, 0xE9, 0xF0)
LINE = (0xC9, 0xD2, 0xDC)
BORDER = (0x9D, 0xAB, 0xBB)
TEXT = (0x1F, 0x29, 0x37)
TEXT_MUTED = (0x6B, 0x77, 0x85)
TEXT_ON_NAVY = (0xF2, 0xF6, 0xFA)
TEXT_ON_NAVY_MUTED = (0xC3, 0xD0, 0xDE)
DISABLED_FILL = (0xEC, 0xEF, 0xF2)
DISABLED_TEXT = (0xB0, 0xB9, 0xC3)
WHITE = (0xFF, 0xFF, 0xFF)
MAP_EMPTY = (0xE6, 0xEA, 0xEE)
GREEN = (0x22, 0xA6, 0x5A)
AMBER = (0xF0, 0xA2, 0x2E)
RED = (0xD9, 0x48, 0x48)
RED_DOWN = (0xB3, 0x33, 0x33)

# The labels' font: the face the windows ask for, which the drawing layer maps
# to IPA P Gothic; the pictures draw their texts with the same font.
LABEL_FACE = 'ＭＳ Ｐゴシック'
CHARSET_SHIFTJIS = 128
DT_LEFT, DT_CENTER, DT_RIGHT, DT_VCENTER, DT_SINGLELINE, DT_NOPREFIX = 0, 1, 2, 4, 0x20, 0x800


def font_file():
    """The IPA P Gothic font file, found through fontconfig, or where Debian
    installs it when fc-match is missing."""
    try:
        path = subprocess.run(['fc-match', '-f', '%{file}', 'IPAPGothic'], check=True,
                              capture_output=True, text=True).stdout
    except FileNotFoundError:
        path = '/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf'
    if 'ipagp' not in os.path.basename(path) or not os.path.isfile(path):
        sys.exit('make_skin.py: IPA P Gothic is not installed (fonts-ipafont-gothic)')
    return path


_FONTS = {}


def font(size):
    if size not in _FONTS:
        _FONTS[size] = ImageFont.truetype(font_file(), size)
    return _FONTS[size]


def colorref(rgb):
    """A colour as the skin stores it: COLORREF 0x00BBGGRR in decimal."""
    r, g, b = rgb
    return str(r | g << 8 | b << 16)


# ---------------------------------------------------------------------------
# Drawing helpers. A painter is called with an ImageDraw and the scale factor.

def smooth(w, h, bg, paint):
    """An RGB picture of w x h painted at SS times the size and reduced."""
    big = Image.new('RGB', (w * SS, h * SS), bg)
    paint(ImageDraw.Draw(big), SS)
    return big.resize((w, h), Image.BOX)


def coverage_mask(w, h, paint):
    """A 1-bit mask, black where the shape that paint fills covers at least
    half of a pixel, white elsewhere."""
    big = Image.new('L', (w * SS, h * SS), 0)
    paint(ImageDraw.Draw(big), SS)
    small = big.resize((w, h), Image.BOX)
    return small.point(lambda v: 0 if v >= 128 else 255).convert('1', dither=Image.NONE)


def rounded(d, s, box, radius, fill, outline=None, width=1):
    x0, y0, x1, y1 = box
    d.rounded_rectangle([x0 * s, y0 * s, x1 * s - 1, y1 * s - 1], radius=radius * s, fill=fill,
                        outline=outline, width=width * s if outline else 0)


def ellipse(d, s, box, fill, outline=None, width=1):
    x0, y0, x1, y1 = box
    d.ellipse([x0 * s, y0 * s, x1 * s - 1, y1 * s - 1], fill=fill, outline=outline,
              width=width * s if outline else 0)


def polygon(d, s, points, fill):
    d.polygon([(x * s, y * s) for x, y in points], fill=fill)


def line(d, s, points, fill, width):
    d.line([(x * s, y * s) for x, y in points], fill=fill, width=round(width * s), joint='curve')


def text(img, centre, label, size, colour):
    """Text centred on a point, drawn at full size (hinted, smoothed)."""
    ImageDraw.Draw(img).text(centre, label, font=font(size), fill=colour, anchor='mm')


def text_at(img, left_middle, label, size, colour):
    ImageDraw.Draw(img).text(left_middle, label, font=font(size), fill=colour, anchor='lm')


# ---------------------------------------------------------------------------
# The skin being built: pictures by file name and the items of the skin file.

def A(value):
    """An Absolute edge."""
    return ('Absolute', value)


def R(ref, side, space=0):
    """A Relative edge: side of the item ref, plus space."""
    return ('Relative', ref, side, space)


class Skin:
    def __init__(self):
        self.pictures = {}   # file name under Skin/<name>/ -> image
        self.windows = []    # window items, in file order

    def picture(self, name, image):
        """Adds a picture (the same name may be added again with equal pixels)
        and returns its path as the skin file names it."""
        assert name.endswith('.bmp'), name
        old = self.pictures.get(name)
        if old is not None:
            assert old.mode == image.mode and old.tobytes() == image.tobytes(), name
        self.pictures[name] = image
        return f'{SKIN_NAME}/{name}'

    def window(self, ident, width, height):
        item = Item(ident, {'LeftPos': A(0), 'TopPos': A(0), 'RightPos': A(width), 'BottomPos': A(height)})
        self.windows.append(item)
        return item


class Item:
    def __init__(self, ident, edges=None):
        self.ident = ident
        self.edges = edges or {}
        self.info = []       # (path, text) in writing order
        self.parts = []      # nested part items
        self.listed = []     # identifiers of the parts the window paints

    def part(self, name, edges, listed=False):
        item = Item(f'{self.ident}.{name}', edges)
        self.parts.append(item)
        if listed:
            self.listed.append(item.ident)
        return item

    def set(self, path, value):
        self.info.append((path, str(value)))
        return self


def edges(left=None, top=None, right=None, bottom=None):
    return {k: v for k, v in (('LeftPos', left), ('TopPos', top), ('RightPos', right),
                              ('BottomPos', bottom)) if v is not None}


def anchored(win, x, y, from_right=False, from_bottom=False):
    """Edges that put an item of natural size at x, y from the window's left or
    right and top or bottom edge (negative distances from the right/bottom)."""
    left = R(win, 'Right' if from_right else 'Left', x)
    top = R(win, 'Bottom' if from_bottom else 'Top', y)
    return edges(left=left, top=top)


def spanning(win, left, top, right, bottom):
    """Edges of an item stretched between window edges; each argument is
    (side, space)."""
    return edges(R(win, *left), R(win, *top), R(win, *right), R(win, *bottom))


# ---------------------------------------------------------------------------
# Frames: a rounded window drawn at a nominal size and cut into nine parts.

MID = 4  # nominal size of a stretched middle slice


def nine_slice(skin, win, stem, cols, rows, draw):
    """Cuts the frame picture draw(w, h) -> (image, mask) into nine listed
    parts of win: fixed corners of cols[0|1] x rows[0|1] pixels and stretched
    edges and centre. Slices whose mask is all black get none."""
    cl, cr = cols
    rt, rb = rows
    w, h = cl + MID + cr, rt + MID + rb
    image, mask = draw(w, h)
    xs = [(0, cl, ('Left', 0), ('Left', cl)), (cl, cl + MID, ('Left', cl), ('Right', -cr)),
          (cl + MID, w, ('Right', -cr), ('Right', 0))]
    ys = [(0, rt, ('Top', 0), ('Top', rt)), (rt, rt + MID, ('Top', rt), ('Bottom', -rb)),
          (rt + MID, h, ('Bottom', -rb), ('Bottom', 0))]
    names = [['NW', 'N', 'NE'], ['W', 'C', 'E'], ['SW', 'S', 'SE']]
    for j, (y0, y1, top, bottom) in enumerate(ys):
        for i, (x0, x1, left, right) in enumerate(xs):
            name = names[j][i]
            part = win.part('Frame' + name, spanning(win.ident, left, top, right, bottom), True)
            box = (x0, y0, x1, y1)
            part.set('Picture/Image/Source', skin.picture(f'{stem}-{name.lower()}.bmp', image.crop(box)))
            piece = mask.crop(box)
            if piece.getextrema() != (0, 0):
                part.set('Picture/Image/Mask', skin.picture(f'{stem}-{name.lower()}-mask.bmp', piece))


def rounded_frame(fill, radius, border=None):
    """A frame drawer: a rounded rectangle of fill with an optional 1-pixel
    border colour, and its mask."""
    def draw(w, h):
        def paint(d, s):
            rounded(d, s, (0, 0, w, h), radius, border or fill)
            inset = 1 if border else 0
            rounded(d, s, (inset, inset, w - inset, h - inset), max(radius - inset, 0), fill)
        image = smooth(w, h, border or fill, paint)
        mask = coverage_mask(w, h, lambda d, s: rounded(d, s, (0, 0, w, h), radius, 255))
        return image, mask
    return draw


def grip(skin, win, stem, size, height, radius, bg):
    """The sizing grip in the bottom-right corner: a listed part "BottomRight"
    with the window's rounded corner as its mask."""
    def paint(d, s):
        for i in range(3):
            for j in range(i + 1):
                cx = size - 4 - 4 * j
                cy = height - 4 - 4 * (i - j)
                d.rectangle([(cx - 1) * s, (cy - 1) * s, (cx + 1) * s - 1, (cy + 1) * s - 1],
                            fill=TEXT_ON_NAVY_MUTED if bg == NAVY else BORDER)
    image = smooth(size, height, bg, paint)
    mask = coverage_mask(size, height, lambda d, s: rounded(d, s, (-radius, -radius, size, height), radius, 255))
    part = win.part('BottomRight', anchored(win.ident, -size, -height, True, True), True)
    part.set('Picture/Image/Source', skin.picture(f'{stem}-grip.bmp', image))
    part.set('Picture/Image/Mask', skin.picture(f'{stem}-grip-mask.bmp', mask))


def body(skin, win, stem, left, top, right, bottom, colour):
    """The listed part "BodyBase" between the frame's edges."""
    part = win.part('BodyBase', spanning(win.ident, ('Left', left), ('Top', top), ('Right', -right),
                                         ('Bottom', -bottom)), True)
    part.set('Picture/Image/Source', skin.picture(f'{stem}-body.bmp', Image.new('RGB', (MID, MID), colour)))
    return part


# ---------------------------------------------------------------------------
# Icons, drawn into a painter at (cx, cy) with size units of one pixel.

def icon_pin(d, s, cx, cy, r, colour, hole):
    ellipse(d, s, (cx - r, cy - r - r // 2, cx + r, cy + r - r // 2), colour)
    polygon(d, s, [(cx - r * 0.8, cy - r * 0.1), (cx + r * 0.8, cy - r * 0.1), (cx, cy + r * 1.45)], colour)
    hr = r * 0.42
    d.ellipse([(cx - hr) * s, (cy - r // 2 - hr) * s, (cx + hr) * s, (cy - r // 2 + hr) * s], fill=hole)


def icon_arrow(d, s, cx, cy, angle, size, colour):
    """A chevron pointing at the compass bearing angle (0 north)."""
    a = math.radians(angle)
    dx, dy = math.sin(a), -math.cos(a)
    px, py = -dy, dx
    tip = (cx + dx * size * 0.22, cy + dy * size * 0.22)
    back = (cx - dx * size * 0.18, cy - dy * size * 0.18)
    wing = size * 0.36
    line(d, s, [(back[0] + px * wing, back[1] + py * wing), tip, (back[0] - px * wing, back[1] - py * wing)],
         colour, 2.6)
    for end in ((back[0] + px * wing, back[1] + py * wing), (back[0] - px * wing, back[1] - py * wing)):
        d.ellipse([(end[0] - 1.3) * s, (end[1] - 1.3) * s, (end[0] + 1.3) * s, (end[1] + 1.3) * s], fill=colour)


def icon_house(d, s, cx, cy, colour, hole):
    polygon(d, s, [(cx - 8, cy - 0.5), (cx, cy - 8), (cx + 8, cy - 0.5)], colour)
    d.rectangle([(cx - 5.5) * s, (cy - 2) * s, (cx + 5.5) * s, (cy + 7) * s], fill=colour)
    d.rectangle([(cx - 1.75) * s, (cy + 2) * s, (cx + 1.75) * s, (cy + 7) * s], fill=hole)


def icon_plus_minus(d, s, cx, cy, plus, colour):
    d.rectangle([(cx - 6) * s, (cy - 1) * s, (cx + 6) * s - 1, (cy + 1) * s - 1], fill=colour)
    if plus:
        d.rectangle([(cx - 1) * s, (cy - 6) * s, (cx + 1) * s - 1, (cy + 6) * s - 1], fill=colour)


def icon_window(d, s, cx, cy, kind, colour):
    """Window-button glyphs 10 pixels wide: minimize, maximize, restore, close."""
    if kind == 'minimize':
        d.rectangle([(cx - 5) * s, (cy + 3) * s, (cx + 5) * s - 1, (cy + 4.5) * s - 1], fill=colour)
    elif kind == 'maximize':
        d.rectangle([(cx - 5) * s, (cy - 5) * s, (cx + 5) * s - 1, (cy + 5) * s - 1], outline=colour, width=round(1.5 * s))
    elif kind == 'restore':
        d.rectangle([(cx - 2) * s, (cy - 5) * s, (cx + 5) * s - 1, (cy + 2) * s - 1], outline=colour, width=round(1.5 * s))
        d.rectangle([(cx - 5) * s, (cy - 2) * s, (cx + 2) * s - 1, (cy + 5) * s - 1], fill=None, outline=colour,
                    width=round(1.5 * s))
    elif kind == 'close':
        line(d, s, [(cx - 4.5, cy - 4.5), (cx + 4.5, cy + 4.5)], colour, 1.6)
        line(d, s, [(cx - 4.5, cy + 4.5), (cx + 4.5, cy - 4.5)], colour, 1.6)


def restore_fill(image, cx, cy, bg):
    """Clears the inside of the front window of the restore glyph, so the back
    window's outline does not show through it."""
    ImageDraw.Draw(image).rectangle([cx - 3, cy, cx, cy + 3], fill=bg)


# ---------------------------------------------------------------------------
# Button picture sets. Each returns {state: image} and the mask (or None).

def header_buttons(skin, stem, w, h, glyph, states=('up', 'down', 'hover', 'disable'), close=False):
    """Flat buttons of a navy title bar; the close button turns red."""
    looks = {
        'up': (NAVY, NAVY_ICON), 'hover': (RED if close else NAVY_HOVER, WHITE),
        'down': (RED_DOWN if close else NAVY_DOWN, WHITE), 'disable': (NAVY, NAVY_DIM),
    }
    paths = {}
    for state in states:
        bg, fg = looks[state]

        def paint(d, s, bg=bg, fg=fg):
            if bg != NAVY:
                rounded(d, s, (1, 1, w - 1, h - 1), 4, bg)
            if glyph == 'help':
                return
            icon_window(d, s, w / 2, h / 2, glyph, fg)
        image = smooth(w, h, NAVY, paint)
        if glyph == 'restore':
            restore_fill(image, int(w / 2), int(h / 2), bg)
        if glyph == 'help':
            text(image, (w / 2, h / 2), '?', 14, fg)
        paths[state] = skin.picture(f'{stem}-{state}.bmp', image)
    return paths


def round_button(skin, stem, size, draw_icon, looks, bg):
    """A round button of diameter size - 2 on bg, with a round mask. looks maps
    state -> (fill, outline, icon colour)."""
    paths = {}
    for state, (fill, outline, fg) in looks.items():
        def paint(d, s, fill=fill, outline=outline, fg=fg):
            ellipse(d, s, (1, 1, size - 1, size - 1), fill, outline, 1)
            draw_icon(d, s, fg, fill)
        paths[state] = skin.picture(f'{stem}-{state}.bmp', smooth(size, size, bg, paint))
    mask = coverage_mask(size, size, lambda d, s: ellipse(d, s, (0, 0, size, size), 255))
    return paths, skin.picture(f'{stem}-mask.bmp', mask)


ROUND_LOOKS = {
    'up': (WHITE, LINE, NAVY), 'down': (ACCENT, ACCENT, WHITE),
    'hover': (ACCENT_TINT, ACCENT, ACCENT), 'disable': (DISABLED_FILL, LINE, DISABLED_TEXT),
}
ACCENT_LOOKS = {
    'up': (ACCENT, ACCENT, WHITE), 'down': (ACCENT_DOWN, ACCENT_DOWN, WHITE),
    'hover': (ACCENT_HOVER, ACCENT_HOVER, WHITE), 'disable': (DISABLED_FILL, LINE, DISABLED_TEXT),
}
# Text buttons: fill, border, text colour by state; "focus" is the latched look
# of check buttons.
TEXT_LOOKS = {
    'up': (WHITE, BORDER, TEXT), 'down': (ACCENT_DOWN, ACCENT_DOWN, WHITE),
    'hover': (ACCENT_TINT, ACCENT, TEXT), 'disable': (DISABLED_FILL, LINE, DISABLED_TEXT),
    'focus': (ACCENT, ACCENT, WHITE),
}


def text_button(skin, stem, w, h, label, bg, looks=TEXT_LOOKS, size=12, icon=None):
    """A rounded rectangle button with a centred label (and an optional icon
    painter drawn left of it). Its corners show bg, so it needs no mask."""
    paths = {}
    for state, (fill, outline, fg) in looks.items():
        def paint(d, s, fill=fill, outline=outline, fg=fg):
            rounded(d, s, (0, 0, w, h), 4, fill, outline, 1)
            if icon:
                icon(d, s, fg, fill)
        image = smooth(w, h, bg, paint)
        text(image, (w / 2 + (6 if icon else 0), h / 2), label, size, fg)
        paths[state] = skin.picture(f'{stem}-{state}.bmp', image)
    return paths


def set_button(item, paths, mask=None):
    """Writes Button/<State>/Image/Source for each state, and the mask."""
    names = {'up': 'ButtonUp', 'down': 'ButtonDown', 'hover': 'ButtonHover', 'disable': 'ButtonDisable',
             'focus': 'ButtonFocus', 'upinvert': 'ButtonUpInvert', 'downinvert': 'ButtonDownInvert',
             'hoverinvert': 'ButtonHoverInvert'}
    for state, path in paths.items():
        item.set(f'Button/{names[state]}/Image/Source', path)
        if state == 'up' and mask:
            item.set('Button/ButtonUp/Image/Mask', mask)
    return item


def set_label(item, size, fore, back, justification):
    item.set('Text/Font/Name', LABEL_FACE).set('Text/Font/Size', round(size * 10000))
    item.set('Text/Font/Weight', 400).set('Text/Font/Charset', CHARSET_SHIFTJIS)
    item.set('Text/Font/Italic', 0).set('Text/Font/Underline', 0).set('Text/Font/Strikethrough', 0)
    item.set('Text/Color/ForeColor', colorref(fore)).set('Text/Color/BackColor', colorref(back))
    item.set('Text/Justification', justification)


def logo(skin, name, w, h, label, size, mark_size):
    """The title-bar mark: a map pin and the window's name on navy."""
    def paint(d, s):
        icon_pin(d, s, 8 + mark_size / 2, h / 2, mark_size / 2, ACCENT_HOVER, NAVY)
    image = smooth(w, h, NAVY, paint)
    text_at(image, (14 + mark_size, h / 2), label, size, TEXT_ON_NAVY)
    return skin.picture(name, image)


# ---------------------------------------------------------------------------
# The windows.

MAIN_W, MAIN_H = 672, 480
MAIN_HEADER, MAIN_STATUS, MAIN_SIDE = 32, 24, 4
FRAME_RADIUS = 7


def main_window(skin):
    win = skin.window('MainWindow', MAIN_W, MAIN_H)
    nine_slice(skin, win, 'main', (8, 8), (MAIN_HEADER, MAIN_STATUS), rounded_frame(NAVY, FRAME_RADIUS))
    win.part('Logo', anchored(win.ident, 0, 0), True).set(
        'Picture/Image/Source', logo(skin, 'main-logo.bmp', 120, MAIN_HEADER, 'ZendraNet', 15, 14))
    body(skin, win, 'main', MAIN_SIDE, MAIN_HEADER, MAIN_SIDE, MAIN_STATUS, MAP_EMPTY)
    grip(skin, win, 'main', 16, MAIN_STATUS, FRAME_RADIUS, NAVY)

    # Window buttons, right to left: close, maximize, minimize, help.
    bw, bh, top = 30, 24, 4
    right = -MAIN_SIDE
    for name, glyph in (('Close', 'close'), ('Maximize', None), ('Minimize', 'minimize'), ('Help', 'help')):
        right -= bw
        item = win.part(name, anchored(win.ident, right, top, True))
        if glyph:
            set_button(item, header_buttons(skin, f'main-{name.lower()}', bw, bh, glyph, close=name == 'Close'))
        else:
            normal = header_buttons(skin, 'main-maximize', bw, bh, 'maximize', ('up', 'down', 'hover'))
            latched = header_buttons(skin, 'main-restore', bw, bh, 'restore', ('up', 'down', 'hover'))
            set_button(item, {**normal, **{k + 'invert': v for k, v in latched.items()}})
        right -= 2

    # The land name in the title bar, between the mark and the buttons; the
    # coordinates and the scale in the status bar.
    flags = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX
    land = win.part('LandNameText', edges(R(win.ident, 'Left', 128), R(win.ident, 'Top', 4),
                                          R('MainWindow.Help', 'Left', -8), R(win.ident, 'Top', 28)))
    set_label(land, 10.5, TEXT_ON_NAVY, NAVY, DT_LEFT | flags)
    lonlat = win.part('LonLatText', edges(R(win.ident, 'Left', 12), R(win.ident, 'Bottom', -MAIN_STATUS),
                                          R(win.ident, 'Left', 232), R(win.ident, 'Bottom', 0)))
    set_label(lonlat, 9, TEXT_ON_NAVY_MUTED, NAVY, DT_LEFT | flags)
    scale = win.part('ScaleText', edges(R(win.ident, 'Right', -136), R(win.ident, 'Bottom', -MAIN_STATUS),
                                        R(win.ident, 'Right', -22), R(win.ident, 'Bottom', 0)))
    set_label(scale, 9, TEXT_ON_NAVY, NAVY, DT_RIGHT | flags)


def sub_window(skin):
    header, side, bottom = 22, 3, 12
    win = skin.window('SubWindow', 250, 250)
    nine_slice(skin, win, 'sub', (8, 8), (header, bottom), rounded_frame(NAVY, FRAME_RADIUS))
    win.part('Title', anchored(win.ident, 0, 0), True).set(
        'Picture/Image/Source', logo(skin, 'sub-title.bmp', 96, header, 'サブマップ', 12, 10))
    body(skin, win, 'sub', side, header, side, bottom, MAP_EMPTY)
    grip(skin, win, 'sub', 14, bottom, FRAME_RADIUS, NAVY)
    close = win.part('Close', anchored(win.ident, -side - 24, 2, True))
    set_button(close, header_buttons(skin, 'sub-close', 24, 18, 'close', close=True))


def function_window(skin):
    header, side, bottom = MAIN_HEADER, 4, 14
    win = skin.window('Function', 400, 330)
    nine_slice(skin, win, 'function', (8, 8), (header, bottom), rounded_frame(NAVY, FRAME_RADIUS))
    win.part('Logo', anchored(win.ident, 0, 0), True).set(
        'Picture/Image/Source', logo(skin, 'main-logo.bmp', 120, MAIN_HEADER, 'ZendraNet', 15, 14))
    body(skin, win, 'function', side, header, side, bottom, WHITE)
    grip(skin, win, 'function', 16, bottom, FRAME_RADIUS, NAVY)
    close = win.part('Close', anchored(win.ident, -side - 30, 4, True))
    set_button(close, header_buttons(skin, 'main-close', 30, 24, 'close', close=True))


# Dialogs: a light frame with a blue top edge and a white body; the dialogs'
# own static texts are drawn in black on it. Buttons sit at the bottom right.
DIALOG_BUTTON_W, DIALOG_BUTTON_H, DIALOG_GAP, DIALOG_MARGIN = 72, 22, 8, 7
# The message boxes' title sits above the body; the progress dialog has none.
MESSAGE_BODY_TOP, PROGRESS_BODY_TOP = 46, 18
DIALOG_BUTTON_LABELS = {'OK': 'OK', 'Cancel': 'キャンセル', 'Retry': '再試行', 'Yes': 'はい', 'No': 'いいえ',
                        'Stop': '中止', 'Ignore': '無視'}


def dialog_frame(skin, win, body_top):
    def draw(w, h):
        return rounded_frame(PANEL, 6, BORDER)(w, h)

    def with_stripe(w, h):
        image, mask = draw(w, h)
        stripe = smooth(w, 8, BORDER, lambda d, s: rounded(d, s, (0, 0, w, 16), 6, ACCENT))
        shape = coverage_mask(w, 4, lambda d, s: rounded(d, s, (0, 0, w, 16), 6, 255))
        image.paste(stripe.crop((0, 0, w, 4)), (0, 0), shape.point(lambda v: 255 - v).convert('L'))
        return image, mask
    nine_slice(skin, win, 'dialog', (8, 8), (8, 8), with_stripe)
    bottom = DIALOG_MARGIN + DIALOG_BUTTON_H + 4
    edge = win.part('BodyEdge', spanning(win.ident, ('Left', 7), ('Top', body_top - 1), ('Right', -7),
                                         ('Bottom', -bottom + 1)), True)
    edge.set('Picture/Image/Source', skin.picture('dialog-body-edge.bmp', Image.new('RGB', (MID, MID), LINE)))
    part = win.part('BodyBase', spanning(win.ident, ('Left', 8), ('Top', body_top), ('Right', -8),
                                         ('Bottom', -bottom)), True)
    part.set('Picture/Image/Source', skin.picture('dialog-body.bmp', Image.new('RGB', (MID, MID), WHITE)))


def dialog_button(skin, win, name, slot):
    """A dialog button in slot 0 (rightmost), 1 or 2 counted from the right."""
    x = -DIALOG_MARGIN - (slot + 1) * DIALOG_BUTTON_W - slot * DIALOG_GAP
    item = win.part(name, anchored(win.ident, x, -DIALOG_MARGIN - DIALOG_BUTTON_H, True, True))
    label = DIALOG_BUTTON_LABELS[name]
    set_button(item, text_button(skin, f'button-{name.lower()}', DIALOG_BUTTON_W, DIALOG_BUTTON_H, label, PANEL,
                                 {k: v for k, v in TEXT_LOOKS.items() if k != 'focus'}))


# The buttons of each message box layout, by the item they stand for: the
# first item of a box takes the leftmost slot, the last the rightmost.
MESSAGE_BOXES = [
    ('MessageBox1', [['OK']]),
    ('MessageBox2', [['OK']]),
    ('MessageBox3', [['OK', 'Retry', 'Yes'], ['Cancel', 'No']]),
    ('MessageBox4', [['OK', 'Retry', 'Yes'], ['Cancel', 'No']]),
    ('MessageBox5', [['Stop', 'Yes'], ['Retry', 'No'], ['Ignore', 'Cancel']]),
    ('MessageBox6', [['Stop', 'Yes'], ['Retry', 'No'], ['Ignore', 'Cancel']]),
]


def message_boxes(skin):
    for ident, items in MESSAGE_BOXES:
        win = skin.window(ident, 280, 140)
        dialog_frame(skin, win, MESSAGE_BODY_TOP)
        for index, names in enumerate(items):
            for name in names:
                dialog_button(skin, win, name, len(items) - 1 - index)


def cache_progress(skin):
    win = skin.window('CacheProgress', 160, 124)
    dialog_frame(skin, win, PROGRESS_BODY_TOP)
    x = -DIALOG_MARGIN - 80
    item = win.part('Cancel', anchored(win.ident, x, -DIALOG_MARGIN - DIALOG_BUTTON_H, True, True))
    set_button(item, text_button(skin, 'button-cancel-wide', 80, DIALOG_BUTTON_H, 'キャンセル', PANEL,
                                 {k: v for k, v in TEXT_LOOKS.items() if k != 'focus'}))


# The controller: a fixed panel, laid out in absolute pixels.
PANEL_W, PANEL_H, PANEL_HEADER = 152, 402, 28
PAD_CENTRE, PAD_RADIUS = (76, 132), 68
PAD_CELLS = (24, 60, 96), (80, 116, 152)
DIRECTIONS = [('NorthWest', 315, 0, 0), ('North', 0, 1, 0), ('NorthEast', 45, 2, 0), ('West', 270, 0, 1),
              ('East', 90, 2, 1), ('SouthWest', 225, 0, 2), ('South', 180, 1, 2), ('SouthEast', 135, 2, 2)]
ZOOM_Y, SLIDER_Y, CHECK_Y, QUIT_Y = 208, 240, 284, 370
SCALES = [1562, 3125, 6250, 12500, 25000, 50000, 100000, 200000, 400000, 800000, 1600000, 3200000, 6400000]
CHECKS = [('Search', '検索', 0, 0), ('Favorites', 'お気に入り', 1, 0), ('Display', '表示設定', 0, 1),
          ('Environment', '環境設定', 1, 1), ('SubMap', 'サブマップ', 0, 2), ('Print', '印刷', 1, 2)]


def absolute(x, y, w=None, h=None):
    return edges(A(x), A(y), A(x + w) if w is not None else None, A(y + h) if h is not None else None)


def controller_panel(skin, win):
    w, h = PANEL_W, PANEL_H

    def paint(d, s):
        rounded(d, s, (0, 0, w, h), 8, PANEL)
        d.rectangle([0, 0, w * s - 1, PANEL_HEADER * s - 1], fill=NAVY)
        cx, cy = PAD_CENTRE
        ellipse(d, s, (cx - PAD_RADIUS, cy - PAD_RADIUS, cx + PAD_RADIUS, cy + PAD_RADIUS), PAD, LINE, 1)
        icon_pin(d, s, 15, PANEL_HEADER / 2, 6, ACCENT_HOVER, NAVY)
    image = smooth(w, h, NAVY, paint)
    # Keep the navy header inside the rounded outline at the top corners.
    shape = coverage_mask(w, h, lambda d, s: rounded(d, s, (0, 0, w, h), 8, 255))
    text_at(image, (26, PANEL_HEADER / 2), 'ZendraNet', 13, TEXT_ON_NAVY)
    text_at(image, (8, SLIDER_Y + 31), '広域', 10, TEXT_MUTED)
    ImageDraw.Draw(image).text((w - 8, SLIDER_Y + 31), '詳細', font=font(10), fill=TEXT_MUTED, anchor='rm')
    part = win.part('Panel', absolute(0, 0), True)
    part.set('Picture/Image/Source', skin.picture('controller-panel.bmp', image))
    part.set('Picture/Image/Mask', skin.picture('controller-panel-mask.bmp', shape))


def controller_pad(skin, win):
    size = 32
    for name, angle, col, row in DIRECTIONS:
        def draw_icon(d, s, fg, fill, angle=angle):
            icon_arrow(d, s, size / 2, size / 2, angle, 17, fg)
        paths, mask = round_button(skin, f'controller-{name.lower()}', size, draw_icon, ROUND_LOOKS, PAD)
        item = win.part(name, absolute(PAD_CELLS[0][col], PAD_CELLS[1][row]))
        set_button(item, paths, mask)
    paths, mask = round_button(skin, 'controller-home', size,
                               lambda d, s, fg, fill: icon_house(d, s, size / 2, size / 2 + 0.5, fg, fill),
                               ACCENT_LOOKS, PAD)
    set_button(win.part('Home', absolute(PAD_CELLS[0][1], PAD_CELLS[1][1])), paths, mask)


def scale_text(scale):
    return f'1/{scale:,}'


def controller_zoom(skin, win):
    size = 26
    for name, x, plus in (('ZoomOut', 8, False), ('ZoomIn', PANEL_W - 8 - size, True)):
        paths = text_button(skin, f'controller-{name.lower()}', size, size + 2, '', PANEL,
                            {k: v for k, v in TEXT_LOOKS.items() if k != 'focus'},
                            icon=lambda d, s, fg, fill, plus=plus: icon_plus_minus(d, s, size / 2, (size + 2) / 2, plus, fg))
        set_button(win.part(name, absolute(x, ZOOM_Y)), paths)

    # The scale picture: the current scale as text over a bar of thirteen
    # steps, the current one lit.
    w, h = PANEL_W - 2 * (8 + size + 4), 28
    item = win.part('ScaleSize', absolute(8 + size + 4, ZOOM_Y))
    for index, scale in enumerate(SCALES):
        def paint(d, s, index=index):
            rounded(d, s, (0, 0, w, h), 4, WHITE, LINE, 1)
            step = (w - 12) / 13
            for k in range(13):
                x0 = 6 + (12 - k) * step
                colour = ACCENT if k == index else LINE
                d.rectangle([(x0 + 0.5) * s, 21 * s, (x0 + step - 0.5) * s, 24 * s], fill=colour)
        image = smooth(w, h, PANEL, paint)
        text(image, (w / 2, 11), scale_text(scale), 11, TEXT)
        item.set(f'PictureList/Parts{index}/Image/Source', skin.picture(f'controller-scale-{index:02d}.bmp', image))


def controller_slider(skin, win):
    w, h = PANEL_W - 16, 24
    groove_x, groove_y, groove_w, groove_h = 8, 6, 120, 12
    thumb_w, thumb_h = 12, 18

    def base(d, s):
        for k in range(13):
            x = groove_x + 10 * k
            d.rectangle([(x - 0.5) * s, 19 * s, (x + 0.5) * s, (22 if k % 4 == 0 else 21) * s], fill=BORDER)
    item = win.part('ScaleSlider', absolute(8, SLIDER_Y))
    item.set('Slider/Base/Image/Source', skin.picture('controller-slider-base.bmp', smooth(w, h, PANEL, base)))
    groove = smooth(groove_w, groove_h, PANEL, lambda d, s: rounded(d, s, (0, 4, groove_w, 8), 2, LINE))
    item.set('Slider/Hekomi/Image/Source', skin.picture('controller-slider-groove.bmp', groove))
    item.set('Slider/Hekomi/Offset/XPos', groove_x).set('Slider/Hekomi/Offset/YPos', groove_y)
    thumb = smooth(thumb_w, thumb_h, PANEL, lambda d, s: rounded(d, s, (0, 0, thumb_w, thumb_h), 4, WHITE, ACCENT, 2))
    thumb_mask = coverage_mask(thumb_w, thumb_h, lambda d, s: rounded(d, s, (0, 0, thumb_w, thumb_h), 4, 255))
    item.set('Slider/ThumbNormal/Image/Source', skin.picture('controller-slider-thumb.bmp', thumb))
    item.set('Slider/ThumbNormal/Image/Mask', skin.picture('controller-slider-thumb-mask.bmp', thumb_mask))
    item.set('Slider/ThumbNormal/Offset/XPos', 0).set('Slider/ThumbNormal/Offset/YPos', 0)


def controller_switch(skin, win):
    """The ON/OFF pair as one segmented control with a status light each."""
    y, bw, bh = 34, 50, 24
    looks = {
        'Online': {**TEXT_LOOKS, 'focus': (GREEN, GREEN, WHITE), 'down': ((0x1A, 0x86, 0x48),) * 2 + (WHITE,)},
        'Offline': {**TEXT_LOOKS, 'focus': (TEXT_MUTED, TEXT_MUTED, WHITE),
                    'down': ((0x55, 0x60, 0x6C),) * 2 + (WHITE,)},
    }
    for name, label, x in (('Online', 'ON', 26), ('Offline', 'OFF', 26 + bw)):
        paths = text_button(skin, f'controller-{name.lower()}', bw, bh, label, PANEL, looks[name])
        set_button(win.part(name, absolute(x, y)), paths)

    size = 16

    def light(colour, ring=None):
        def paint(d, s):
            ellipse(d, s, (2, 2, size - 2, size - 2), colour, ring or colour, 1)
        return smooth(size, size, PANEL, paint)
    mask = skin.picture('controller-status-mask.bmp',
                        coverage_mask(size, size, lambda d, s: ellipse(d, s, (0, 0, size, size), 255)))
    off = skin.picture('controller-status-off.bmp', light(DISABLED_FILL, BORDER))
    online = win.part('OnlineStatus', absolute(7, y + 4))
    online.set('PictureList/Parts0/Image/Source', off).set('PictureList/Parts0/Image/Mask', mask)
    online.set('PictureList/Parts1/Image/Source', skin.picture('controller-status-online.bmp', light(GREEN)))
    # The busy animation runs through pictures 3 to 15 (the last is never
    # reached with all sixteen present): a green light with a white arc
    # turning once in thirteen frames.
    frames = 13
    for index in range(2, 16):
        turn = (index - 2) % frames

        def paint(d, s, turn=turn):
            ellipse(d, s, (2, 2, size - 2, size - 2), GREEN)
            start = turn * 360 / frames - 90
            d.arc([4 * s, 4 * s, (size - 4) * s - 1, (size - 4) * s - 1], start, start + 120, fill=WHITE, width=2 * s)
        online.set(f'PictureList/Parts{index}/Image/Source',
                   skin.picture(f'controller-status-busy-{turn:02d}.bmp', smooth(size, size, PANEL, paint)))
    offline = win.part('OfflineStatus', absolute(PANEL_W - 7 - size, y + 4))
    offline.set('PictureList/Parts0/Image/Source', off).set('PictureList/Parts0/Image/Mask', mask)
    offline.set('PictureList/Parts1/Image/Source', skin.picture('controller-status-offline.bmp', light(AMBER)))


def controller_checks(skin, win):
    w, h = 66, 24
    for name, label, col, row in CHECKS:
        paths = text_button(skin, f'controller-{name.lower()}', w, h, label, PANEL)
        set_button(win.part(name, absolute(8 + col * (w + 4), CHECK_Y + row * (h + 4))), paths)
    quit_looks = {**{k: v for k, v in TEXT_LOOKS.items() if k != 'focus'},
                  'hover': ((0xFB, 0xE9, 0xE9), RED, RED_DOWN), 'down': (RED, RED, WHITE)}
    paths = text_button(skin, 'controller-quit', PANEL_W - 16, h, '終了', PANEL, quit_looks)
    set_button(win.part('Quit', absolute(8, QUIT_Y)), paths)


def controller(skin):
    win = skin.window('Controler', PANEL_W, PANEL_H)
    controller_panel(skin, win)
    controller_switch(skin, win)
    controller_pad(skin, win)
    controller_zoom(skin, win)
    controller_slider(skin, win)
    controller_checks(skin, win)


# ---------------------------------------------------------------------------
# Pictures outside the skin: the splash and the about box.

def splash():
    w, h = 400, 240

    def paint(d, s):
        for y in range(h * s):
            t = y / (h * s)
            colour = tuple(round(NAVY[i] * (1 - t) + NAVY_DOWN[i] * t) for i in range(3))
            d.line([(0, y), (w * s, y)], fill=colour)
        grid = (0x2A, 0x4A, 0x72)
        for x in range(-40, w + 40, 40):
            line(d, s, [(x, 0), (x + 60, h)], grid, 1)
        for y in range(20, h, 40):
            line(d, s, [(0, y), (w, y - 30)], grid, 1)
        land = (0x2B, 0x55, 0x85)
        polygon(d, s, [(250, 240), (262, 200), (290, 180), (300, 150), (332, 128), (352, 96), (372, 86),
                       (392, 60), (400, 58), (400, 240)], land)
        polygon(d, s, [(372, 54), (386, 34), (400, 30), (400, 50), (388, 58)], land)
        road = (0x6F, 0xA8, 0xF5)
        line(d, s, [(262, 236), (296, 196), (318, 170), (350, 140), (380, 112), (400, 96)], road, 2.5)
        icon_pin(d, s, 330, 150, 14, WHITE, ACCENT)
    image = smooth(w, h, NAVY, paint)
    text_at(image, (32, 104), 'ZendraNet', 40, WHITE)
    text_at(image, (35, 142), '日本の地図をデスクトップで', 14, TEXT_ON_NAVY_MUTED)
    text_at(image, (35, 214), '起動しています…', 11, TEXT_ON_NAVY_MUTED)
    return image.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)


# The about box is 229 x 160 dialog units; its picture covers the dialog at the
# larger dialog fonts and keeps its texts inside the smaller ones.
ABOUT_W, ABOUT_H = 400, 260


def about():
    w, h = ABOUT_W, ABOUT_H

    def paint(d, s):
        d.rectangle([0, 0, w * s - 1, 64 * s - 1], fill=NAVY)
        icon_pin(d, s, 34, 32, 13, ACCENT_HOVER, NAVY)
    image = smooth(w, h, WHITE, paint)
    text_at(image, (58, 32), 'Velmora ZendraNet', 20, WHITE)
    lines = [('バージョン 1.0', 14, TEXT, 92), ('日本全国のデジタル地図ビューア', 12, TEXT_MUTED, 116),
             ('地図データ © OpenStreetMap contributors (ODbL)', 11, TEXT_MUTED, 160),
             ('海岸線 Natural Earth', 11, TEXT_MUTED, 178), ('© Velmora Corporation', 11, TEXT_MUTED, 196),
             ('クリックすると閉じます', 10, BORDER, 222)]
    for label, size, colour, y in lines:
        text_at(image, (24, y), label, size, colour)
    return image


# ---------------------------------------------------------------------------
# Writing.

def build():
    """The skin: the Skin object with every window item and picture."""
    skin = Skin()
    main_window(skin)
    sub_window(skin)
    function_window(skin)
    controller(skin)
    message_boxes(skin)
    cache_progress(skin)
    return skin


def item_element(item):
    element = ET.Element('ObjectItem')
    ET.SubElement(element, 'ObjectID').text = item.ident
    if item.edges:
        layout = ET.SubElement(element, 'Layout')
        for name in ('LeftPos', 'TopPos', 'RightPos', 'BottomPos'):
            if name not in item.edges:
                continue
            edge = item.edges[name]
            node = ET.SubElement(layout, name, Attr=edge[0])
            if edge[0] == 'Absolute':
                ET.SubElement(node, 'Value').text = str(edge[1])
            else:
                ET.SubElement(node, 'ID').text = edge[1]
                ET.SubElement(node, 'Side').text = edge[2]
                if edge[3]:
                    ET.SubElement(node, 'Space').text = str(edge[3])
    if item.listed:
        ET.SubElement(ET.SubElement(element, 'Window'), 'PartsList').text = ', '.join(item.listed)
    for path, value in item.info:
        node = element
        for step in path.split('/'):
            child = node.find(step)
            node = child if child is not None else ET.SubElement(node, step)
        node.text = value
    for part in item.parts:
        element.append(item_element(part))
    return element


def skin_xml(skin):
    root = ET.Element('Skin')
    for window in skin.windows:
        root.append(item_element(window))
    ET.indent(root, space='  ')
    return b'<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding='utf-8') + b'\n'


def outputs():
    """Every file this script writes, as {path under the data folder: bytes}."""
    import io

    def bmp(image):
        out = io.BytesIO()
        image.save(out, 'BMP')
        return out.getvalue()
    skin = build()
    files = {f'Skin/{SKIN_NAME}.xml': skin_xml(skin)}
    for name, image in skin.pictures.items():
        files[f'Skin/{SKIN_NAME}/{name}'] = bmp(image)
    files['System/version.bmp'] = bmp(about())
    files['System/resources/TarkelFrame/202.bmp'] = bmp(splash())
    return files


def contact_sheet(files, path):
    """Every picture on one sheet, twice its size, named underneath."""
    import io
    pictures = [(name, Image.open(io.BytesIO(data)).convert('RGB')) for name, data in sorted(files.items())
                if name.endswith('.bmp')]
    zoom, cell_w, pad = 2, 220, 16
    rows, x, y, row_h = [], 0, 0, 0
    sheet_w = 1800
    for name, image in pictures:
        w, h = image.width * zoom, image.height * zoom
        if w > cell_w * 2:
            zoom_here = 1
            w, h = image.width, image.height
        else:
            zoom_here = zoom
        cw = max(w, cell_w)
        if x + cw > sheet_w:
            x, y, row_h = 0, y + row_h + pad, 0
        rows.append((name, image, zoom_here, x, y))
        x += cw + pad
        row_h = max(row_h, h + 14)
    sheet = Image.new('RGB', (sheet_w, y + row_h + pad), (0xFF, 0x00, 0xFF))
    draw = ImageDraw.Draw(sheet)
    for name, image, zoom_here, x, y in rows:
        scaled = image.resize((image.width * zoom_here, image.height * zoom_here), Image.NEAREST)
        sheet.paste(scaled, (x, y))
        draw.text((x, y + scaled.height + 1), name.split('/')[-1], font=font(10), fill=(0, 0, 0))
    sheet.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--out', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'data'))
    parser.add_argument('--sheet', help='also write a contact sheet of every picture (PNG)')
    args = parser.parse_args()
    files = outputs()
    folder = os.path.join(args.out, 'Skin', SKIN_NAME)
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
    for name, data in files.items():
        path = os.path.join(args.out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
    if args.sheet:
        contact_sheet(files, args.sheet)


if __name__ == '__main__':
    main()
