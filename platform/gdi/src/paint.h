// Painting horizontal spans of pixels through the clip and a binary raster
// operation: the one path every primitive ends in. A Paint is what goes into
// the pixels: one pixel value, or an 8x8 hatch of a foreground value over the
// background value (or over nothing when the background is transparent). A
// dashed pen's gaps take the background value in the same way.
#pragma once

#include <gdi/blit.h>
#include <gdi/dc.h>

#include "rect_list.h"
#include "surface.h"

#include <span>

namespace gdi {

struct Paint {
  bool none = false;  // a null pen or brush: nothing is painted
  uint32_t fg = 0;
  const uint8_t* hatch = nullptr;  // 8 rows, bit 7 = leftmost pixel; null for solid
  uint32_t bg = 0;
  bool bg_transparent = false;
  POINT origin{0, 0};  // the hatch origin on the surface
  int rop2 = R2_COPYPEN;
  // A dashed line's runs in pixels, on first, repeating; empty for solid.
  std::span<const uint8_t> dashes;

  // Whether pixel `position` (0 or more) along a dashed line is in a dash.
  bool DashOn(int64_t position) const {
    int total = 0;
    for (uint8_t run : dashes) total += run;
    int64_t p = position % total;
    for (size_t i = 0;; ++i) {
      if (p < dashes[i]) return i % 2 == 0;
      p -= dashes[i];
    }
  }

  // The source value at a pixel, or false where a transparent hatch leaves it alone.
  bool At(int64_t x, int64_t y, uint32_t* value) const {
    if (!hatch) {
      *value = fg;
      return true;
    }
    const int row = static_cast<int>((y - origin.y) & 7);
    const int column = static_cast<int>((x - origin.x) & 7);
    if ((hatch[row] >> (7 - column)) & 1) {
      *value = fg;
      return true;
    }
    *value = bg;
    return !bg_transparent;
  }
};

struct Target {
  Surface surface;
  RectList clip;  // device rectangles inside the surface
  LONG left = 0;  // the columns and rows any clip rectangle covers
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;

  Target(const Surface& surface, RectList clip);
};

// Applies a binary raster operation (R2_*) to a pen value and a destination value.
uint32_t Rop2(int rop2, uint32_t pen, uint32_t dst, uint32_t mask);
// The code of a ternary raster operation: bits 16-23 of the ROP, whose bit
// (4 * pattern + 2 * source + destination) is the result for those input bits.
inline uint8_t RopCode(DWORD rop) { return static_cast<uint8_t>(rop >> 16); }
// Applies a ternary raster operation's code to pattern, source and destination.
uint32_t Rop3(uint8_t code, uint32_t pattern, uint32_t src, uint32_t dst, uint32_t mask);

// Paints device pixels [x0, x1) of row y that lie inside the clip.
void PaintSpan(const Target& target, int64_t y, int64_t x0, int64_t x1, const Paint& paint);
// Paints a rectangle [left, right) x [top, bottom) of device pixels.
void PaintRect(const Target& target, int64_t left, int64_t top, int64_t right, int64_t bottom, const Paint& paint);

}  // namespace gdi
