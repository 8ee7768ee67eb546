#include "symbol_blit.h"

#include <algorithm>

#include <gdi/bitmap.h>
#include <gdi/objects.h>

IndexedPixels IndexedPixelsOf(HBITMAP bitmap) {
  DIBSECTION section{};
  if (GetObject(bitmap, sizeof section, &section) != static_cast<int>(sizeof section) ||
      section.dsBm.bmBitsPixel != 8 || section.dsBm.bmBits == nullptr) {
    return {};
  }
  return IndexedPixels{static_cast<uint8_t*>(section.dsBm.bmBits), section.dsBm.bmWidth, section.dsBm.bmHeight,
                       static_cast<size_t>(section.dsBm.bmWidthBytes)};
}

void BlitSymbol(const IndexedPixels& canvas, const IndexedPixels& sheet, int x, int y, int w, int h, int sx, int sy) {
  if (!canvas.bits || !sheet.bits) return;
  // Cut off whatever lies left of or above either bitmap, then right of or below.
  const int skipX = std::max({0, -x, -sx});
  const int skipY = std::max({0, -y, -sy});
  x += skipX, sx += skipX, w -= skipX;
  y += skipY, sy += skipY, h -= skipY;
  w = std::min({w, canvas.width - x, sheet.width - sx});
  h = std::min({h, canvas.height - y, sheet.height - sy});
  for (int row = 0; row < h; ++row) {
    const uint8_t* from = sheet.At(sx, sy + row);
    uint8_t* to = canvas.At(x, y + row);
    // A select rather than a branch, so the compiler can copy many bytes at once.
    for (int col = 0; col < w; ++col) to[col] = from[col] == kTransparentIndex ? to[col] : from[col];
  }
}
