/*
 * Turns colours into the pixel values a surface stores and back, and compares colour tables. A
 * COLORREF holds red in its low byte while 24- and 32-bit pixels hold blue there, so both
 * directions swap the two. Depths without a case of their own go through the colour table, where
 * NearestIndex picks the entry.
 */
#include "surface.h"

namespace gdi {
namespace {

BYTE Red(COLORREF c) { return static_cast<BYTE>(c); }
BYTE Green(COLORREF c) { return static_cast<BYTE>(c >> 8); }
BYTE Blue(COLORREF c) { return static_cast<BYTE>(c >> 16); }

}  // namespace

int NearestIndex(const RGBQUAD* colors, int count, COLORREF color) {
  // Colours drawn on indexed surfaces are mostly entries of the table: an
  // equal entry is looked for first, with one comparison per entry.
  for (int i = 0; i < count; ++i) {
    // RGB leaves the top byte 0, so a top byte left in `color` would keep an equal entry from
    // matching.
    if (RGB(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue) == (color & 0xFFFFFFu)) return i;
  }
  int best = 0;
  // -1 means no candidate yet. The strict comparison below keeps the lowest index among equal
  // distances, and an empty table gives 0.
  int best_distance = -1;
  for (int i = 0; i < count; ++i) {
    const int dr = colors[i].rgbRed - Red(color);
    const int dg = colors[i].rgbGreen - Green(color);
    const int db = colors[i].rgbBlue - Blue(color);
    const int distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

uint32_t ColorToPixel(const Surface& s, COLORREF color) {
  color &= 0xFFFFFFu;
  switch (s.bpp) {
    // Red 255, green 128, blue 0 become 31, 16, 0 and pack to 0x7E00.
    case 16: return static_cast<uint32_t>(((Red(color) >> 3) << 10) | ((Green(color) >> 3) << 5) | (Blue(color) >> 3));
    case 24:
    case 32: return static_cast<uint32_t>(Blue(color) | (Green(color) << 8) | (Red(color) << 16));
    default: return static_cast<uint32_t>(NearestIndex(s.colors, s.color_count, color));
  }
}

COLORREF PixelToColor(const Surface& s, uint32_t pixel) {
  switch (s.bpp) {
    case 16: {
      // Each 5-bit channel spreads over 8 bits so that 31 becomes 255.
      auto spread = [](uint32_t v) { return static_cast<BYTE>((v << 3) | (v >> 2)); };
      // A channel of 16 comes back as 128 | 4 = 132.
      return RGB(spread((pixel >> 10) & 31), spread((pixel >> 5) & 31), spread(pixel & 31));
    }
    case 24:
    case 32: return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8), static_cast<BYTE>(pixel));
    default: {
      if (static_cast<int>(pixel) >= s.color_count) return 0;
      const RGBQUAD& q = s.colors[pixel];
      return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
  }
}

// The reserved byte of an entry takes no part, and two empty tables are equal.
bool SameColorTable(const Surface& a, const Surface& b) {
  if (a.color_count != b.color_count) return false;
  for (int i = 0; i < a.color_count; ++i) {
    const RGBQUAD& p = a.colors[i];
    const RGBQUAD& q = b.colors[i];
    if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) return false;
  }
  return true;
}

}  // namespace gdi
