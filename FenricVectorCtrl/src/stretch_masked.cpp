/*
 * Reads palette indexes straight from a DIB section's bits and paints a masked cell as one
 * rectangle per opaque pixel. SheetPixels borrows the bitmap's memory, so the bitmap must outlive
 * it. StretchMasked tests the mask first, then turns the colour index into a fill colour through
 * the cell's table.
 */
#include "stretch_masked.h"

#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>

namespace fenric_vector {

SheetPixels::SheetPixels(HBITMAP bitmap) {
  DIBSECTION section{};
  // Each early return leaves bits_ null, which makes Contains false for every pixel.
  if (GetObject(bitmap, sizeof section, &section) != static_cast<int>(sizeof section) || !section.dsBm.bmBits) return;
  const int depth = section.dsBm.bmBitsPixel;
  if (depth != 1 && depth != 4 && depth != 8) return;
  bits_ = static_cast<const uint8_t*>(section.dsBm.bmBits);
  width_ = section.dsBm.bmWidth;
  height_ = section.dsBm.bmHeight;
  stride_ = static_cast<size_t>(section.dsBm.bmWidthBytes);
  bits_per_pixel_ = depth;
}

uint8_t SheetPixels::Index(int x, int y) const {
  const uint8_t* row = bits_ + stride_ * static_cast<size_t>(height_ - 1 - y);  // bottom-up rows
  const int bit = x * bits_per_pixel_;
  // At 4 bits, x = 2 starts at bit 8: byte 1, shift 4, the high half; x = 3 gets shift 0.
  const int shift = 8 - bits_per_pixel_ - bit % 8;  // the leftmost pixel in the highest bits
  return static_cast<uint8_t>((row[bit / 8] >> shift) & ((1u << bits_per_pixel_) - 1));
}

std::vector<COLORREF> ColorTableOf(HBITMAP bitmap) {
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  const gdi::ScopedSelection selected(dc.get(), bitmap);
  RGBQUAD colors[256];
  const UINT count = selected ? GetDIBColorTable(dc.get(), 0, 256, colors) : 0;
  std::vector<COLORREF> table(count);
  for (UINT i = 0; i < count; ++i) table[i] = RGB(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
  return table;
}

void StretchMasked(HDC dc, int x, int y, int dw, int dh, const MaskedCell& cell) {
  const int n = cell.size;
  if (n <= 0) return;
  gdi::ScopedObject brush;
  COLORREF brush_color = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const int sx = cell.x + j;
      const int sy = cell.y + i;
      if (!cell.mask.Contains(sx, sy) || !cell.colors.Contains(sx, sy) || cell.mask.Index(sx, sy) != 0) continue;
      const uint8_t index = cell.colors.Index(sx, sy);
      const COLORREF color = index < cell.table_size ? cell.table[index] : 0;
      // The first colour may equal the initial 0, so the missing brush is tested too.
      if (!brush || color != brush_color) {
        brush.reset(CreateSolidBrush(color));
        brush_color = color;
      }
      // FillRect leaves out the right and bottom edges, so the + 1 overlaps neighbours by one unit
      // and rounding opens no gaps: n = 32, dw = 48, j = 1 fills x + 1 up to x + 4, and j = 2
      // starts at x + 3.
      const RECT fill{x + j * dw / n, y + i * dh / n, x + (j + 1) * dw / n + 1, y + (i + 1) * dh / n + 1};
      FillRect(dc, &fill, static_cast<HBRUSH>(brush.get()));
    }
  }
}

}  // namespace fenric_vector
