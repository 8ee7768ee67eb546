// Byte-wise copies from the symbol sheet into the canvas: both are 8-bit
// bottom-up bitmaps of palette indexes, and index 255 is transparent.
#pragma once

#include <cstddef>
#include <cstdint>

#include <gdi/types.h>

namespace fenric_vector {

// The pixels of an 8-bit, bottom-up DIB section.
struct IndexedPixels {
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  size_t stride = 0;

  // Pixel (x, y), counted from the top.
  uint8_t* At(int x, int y) const { return bits + stride * static_cast<size_t>(height - 1 - y) + x; }
};

// The description of an 8-bit DIB section; empty (no bits) for anything else.
IndexedPixels IndexedPixelsOf(HBITMAP bitmap);

inline constexpr uint8_t kTransparentIndex = 255;

// Copies the w x h rectangle of `sheet` at (sx, sy) to (x, y) of `canvas`,
// both counted from the top; the parts outside either bitmap are cut off (the
// other side's start moves with them) and transparent pixels are not copied.
void BlitSymbol(const IndexedPixels& canvas, const IndexedPixels& sheet, int x, int y, int w, int h, int sx, int sy);

}  // namespace fenric_vector
