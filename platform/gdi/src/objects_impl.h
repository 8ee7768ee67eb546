// The kinds of drawing objects held in the handle table.
#pragma once

#include <gdi/bitmap.h>
#include <gdi/objects.h>

#include "handle_table.h"
#include "rect_list.h"
#include "surface.h"

#include <atomic>
#include <vector>

namespace gdi {

struct Pen : Object {
  static constexpr DWORD kType = OBJ_PEN;
  explicit Pen(const LOGPEN& log) : Object(kType), log(log) {}
  int Describe(int size, void* buffer) const override { return CopyOut(log, size, buffer); }
  const LOGPEN log;
  bool Null() const { return log.lopnStyle == PS_NULL; }
  bool Cosmetic() const { return log.lopnWidth.x <= 1; }
};

struct Brush : Object {
  static constexpr DWORD kType = OBJ_BRUSH;
  explicit Brush(const LOGBRUSH& log) : Object(kType), log(log) {}
  int Describe(int size, void* buffer) const override { return CopyOut(log, size, buffer); }
  const LOGBRUSH log;
};

struct Region : Object {
  static constexpr DWORD kType = OBJ_REGION;
  explicit Region(RectList rects) : Object(kType), rects(std::move(rects)) {}
  RectList rects;  // callers serialise changes to one region, as with any handle
};

struct Bitmap : Object {
  static constexpr DWORD kType = OBJ_BITMAP;
  Bitmap(int width, int height, int bpp, bool dib, std::vector<RGBQUAD> colors);
  // A DIBSECTION for a section when the buffer holds one, else a BITMAP.
  int Describe(int size, void* buffer) const override;
  const int width;
  const int height;
  const int bpp;
  const int stride;
  const bool dib;                        // a DIB section, whose bits the caller may reach
  std::vector<RGBQUAD> colors;           // indexed surfaces only; changed under the lock of the DC holding the bitmap
  std::vector<uint8_t> bits;             // bottom-up rows, never reallocated
  std::atomic<uint32_t> selected_in{0};  // the DC holding it, or 0

  Surface View() {
    return Surface{bits.data(), width, height, bpp, stride, colors.data(), static_cast<int>(colors.size())};
  }
  bool MonochromeDdb() const { return !dib && bpp == 1; }
};

// The objects GetStockObject hands out; DeleteObject leaves them alone.
bool IsStock(HGDIOBJ object);
// The colour table of monochrome bitmaps: 0 black, 1 white.
std::vector<RGBQUAD> MonochromeColors();
// The 1x1 monochrome bitmap a new memory DC holds.
HBITMAP StockBitmap();
// The font a new DC holds (SYSTEM_FONT).
HFONT StockFont();

}  // namespace gdi
