#include "default_palette.h"

namespace fenric_vector {

namespace {

constexpr COLORREF Rgb(uint32_t rrggbb) {
  return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}

Palette MakeDefaultPalette() {
  Palette p{};
  auto fill = [&p](int first, int last, COLORREF colour) {
    for (int i = first; i <= last; ++i) p[i] = colour;
  };
  const COLORREF primaries[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  const COLORREF land[8] = {0xB4C0C0, 0xA5B6B8, 0x97ACB0, 0x88A2A8, 0x7A99A1, 0x6B8F99, 0x5D8591, 0x4F7C8A};
  for (int i = 0; i < 8; ++i) {
    p[i] = primaries[i];
    p[8 + i] = land[i];
  }
  p[16] = 0xD1834E;  // water
  // Base-data areas and lines the quoted values leave open: light land and
  // park tints, dark railways, white lanes.
  p[17] = Rgb(0xF0F0E8);
  p[18] = Rgb(0xB8E0B8);
  p[19] = Rgb(0xA8D8A0);
  fill(20, 24, 0x2DBE55);
  fill(25, 33, Rgb(0xD8E0C8));
  fill(34, 36, 0x010101);
  fill(37, 39, Rgb(0x404040));
  fill(40, 41, 0xD03470);
  p[42] = 0x1010EF;
  p[43] = 0x0E870E;
  p[44] = 0x088AF7;
  p[45] = Rgb(0xFFFFFF);
  p[46] = Rgb(0xF0F0F0);
  p[49] = 0x840000;  // label classes 47-52 are black otherwise
  // City data: a light background (71), the quoted tints, pale blocks and
  // buildings, water like the base data's, dark rail lines.
  p[71] = Rgb(0xF6F4EE);
  fill(72, 109, Rgb(0xEFEFEF));
  p[72] = 0x6ACBFF;
  p[73] = 0xFFAA8A;
  p[88] = 0xD6824A;
  fill(86, 87, Rgb(0xE0D8CC));
  fill(89, 92, Rgb(0xE0D8CC));
  fill(94, 96, Rgb(0xE0D8CC));
  p[93] = Rgb(0x909090);
  p[99] = Rgb(0x303030);
  p[100] = Rgb(0x505050);
  p[101] = 0xD1834E;
  for (int i = 0; i < 14; ++i) p[128 + i] = 0x111111 * static_cast<COLORREF>(i + 1);
  const COLORREF symbols[9] = {0x0000FF, 0x0000FF, 0x0000FF, 0xFF0000, 0x800000,
                               0x800000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  for (int i = 0; i < 9; ++i) p[192 + i] = symbols[i];
  return p;
}

}  // namespace

const Palette& DefaultPalette() {
  static const Palette palette = MakeDefaultPalette();
  return palette;
}

}  // namespace fenric_vector
