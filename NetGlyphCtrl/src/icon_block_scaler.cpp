/*
 * Draws an icon by filling one rectangle per opaque pixel instead of stretching a bitmap.
 * DrawIconBlocks takes the icon apart into mask and colour bitmaps, has ReadPixels copy both into
 * arrays of the same size and walks them together. Nothing is drawn if either copy fails.
 */
#include "icon_block_scaler.h"

#include <gdi/gdi.h>
#include <gdi/scoped.h>

#include <cstring>
#include <vector>

namespace net_glyph {
namespace {

// The pixels of `bitmap` from row `top` on, `width` x `height`, as 0x00BBGGRR
// values, top row first. A monochrome bitmap reads black for 0, white for 1.
std::vector<COLORREF> ReadPixels(HBITMAP bitmap, int top, int width, int height) {
  std::vector<COLORREF> pixels;
  BITMAPINFO info{};
  // The positive height makes the bitmap bottom-up, which the row calculation below reverses: with
  // a height of 4, row 0 is read from stored row 3.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  gdi::ScopedObject copy(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  gdi::ScopedDC source(CreateCompatibleDC(0));
  gdi::ScopedDC target(CreateCompatibleDC(0));
  if (!copy || !source || !target) return pixels;
  gdi::ScopedSelection source_bitmap(source.get(), bitmap);
  gdi::ScopedSelection target_bitmap(target.get(), copy.get());
  if (!source_bitmap || !target_bitmap) return pixels;
  // Copying a monochrome bitmap to a colour one turns 0 bits into the text colour and 1 bits into
  // the background colour, so both are fixed before BitBlt.
  SetTextColor(target.get(), 0x000000);
  SetBkColor(target.get(), 0xFFFFFF);
  if (!BitBlt(target.get(), 0, 0, width, height, source.get(), 0, top, SRCCOPY)) return pixels;
  pixels.resize(static_cast<size_t>(width) * height);
  const auto* rows = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows + static_cast<size_t>(height - 1 - y) * width * 4;  // bottom-up
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + x * 4;
      pixels[static_cast<size_t>(y) * width + x] = RGB(p[2], p[1], p[0]);
    }
  }
  return pixels;
}

}  // namespace

void DrawIconBlocks(HDC dc, HICON icon, const RECT& target) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return;
  // GetIconInfo creates both bitmaps for the caller, who has to delete them.
  gdi::ScopedObject mask_bitmap(info.hbmMask);
  gdi::ScopedObject color_bitmap(info.hbmColor);
  BITMAP mask{};
  if (!GetObject(info.hbmMask, sizeof mask, &mask)) return;
  // A monochrome icon keeps its image below the mask, in a mask twice as high.
  int n = mask.bmWidth;
  int m = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
  BITMAP color{};
  if (info.hbmColor && GetObject(info.hbmColor, sizeof color, &color)) {
    n = color.bmWidth;
    m = color.bmHeight;
  }
  // Both arrays are indexed with the same n and m, so the mask has to cover the whole image.
  if (n <= 0 || m <= 0 || mask.bmWidth < n || mask.bmHeight < m) return;
  const std::vector<COLORREF> mask_pixels = ReadPixels(info.hbmMask, 0, n, m);
  const std::vector<COLORREF> colors =
      info.hbmColor ? ReadPixels(info.hbmColor, 0, n, m) : ReadPixels(info.hbmMask, m, n, m);
  if (mask_pixels.empty() || colors.empty()) return;

  const int64_t w = target.right - target.left;
  const int64_t h = target.bottom - target.top;
  gdi::ScopedObject brush;
  COLORREF brush_color = CLR_INVALID;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      const size_t at = static_cast<size_t>(i) * n + j;
      if (mask_pixels[at] != 0) continue;
      // The brush is kept while the colour stays the same, which saves creating one for each pixel
      // of a plain area.
      if (colors[at] != brush_color || !brush) {
        brush.reset(CreateSolidBrush(colors[at]));
        brush_color = colors[at];
      }
      // With n = 16 and w = 100, column 3 covers 18 up to 26 and column 4 starts at 25, so they
      // overlap by one. The 64-bit w and h keep the products from overflowing.
      const RECT block{static_cast<LONG>(target.left + j * w / n), static_cast<LONG>(target.top + h * i / m),
                       static_cast<LONG>(target.left + (w + j * w) / n + 1),
                       static_cast<LONG>(target.top + h * (i + 1) / m + 1)};
      FillRect(dc, &block, static_cast<HBRUSH>(brush.get()));
    }
  }
}

}  // namespace net_glyph
