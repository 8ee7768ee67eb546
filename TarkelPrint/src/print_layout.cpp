/*
 * Turns the printer's capabilities and the margins into a page origin and a printable size, then
 * fits the map's view into that size. ReadPrinterCaps is the one step that touches the DC.
 * LayOutPage and FitMapRect are plain arithmetic, the second working on the rectangle the first
 * made.
 */
#include "print_layout.h"

#include <gdi/dc.h>
#include <ole/muldiv.h>

#include <algorithm>
#include <cmath>

namespace tarkel_print {

PrinterCaps ReadPrinterCaps(HDC dc) {
  PrinterCaps caps;
  caps.horz_res = GetDeviceCaps(dc, HORZRES);
  caps.vert_res = GetDeviceCaps(dc, VERTRES);
  caps.horz_size = GetDeviceCaps(dc, HORZSIZE);
  caps.vert_size = GetDeviceCaps(dc, VERTSIZE);
  caps.offset_x = GetDeviceCaps(dc, PHYSICALOFFSETX);
  caps.offset_y = GetDeviceCaps(dc, PHYSICALOFFSETY);
  caps.log_pixels_y = GetDeviceCaps(dc, LOGPIXELSY);
  return caps;
}

PrintLayout LayOutPage(const PrinterCaps& caps, const Margins& margins) {
  // MulDiv answers -1 for a printer without a size: no margin then.
  const auto pixels = [](int margin, int res, int size) { return std::max(0, MulDiv(margin, res, size * 100)); };
  const int left = pixels(margins.left, caps.horz_res, caps.horz_size);
  const int right = pixels(margins.right, caps.horz_res, caps.horz_size);
  const int top = pixels(margins.top, caps.vert_res, caps.vert_size);
  const int bottom = pixels(margins.bottom, caps.vert_res, caps.vert_size);
  PrintLayout layout;
  // With 4800 pixels over 200 mm, a margin of 2500 is 2500 * 4800 / 20000 = 600 pixels; at an
  // offset of 100 the width is 4800 + 100 - 600 - 600 = 3700 and origin.x is 500. Margins too
  // large for the paper give 0, not a negative size.
  layout.printable.right = std::max(0, caps.horz_res + caps.offset_x - left - right);
  layout.printable.bottom = std::max(0, caps.vert_res + caps.offset_y - top - bottom);
  layout.origin.x = std::max(0, left - caps.offset_x);
  layout.origin.y = std::max(0, top - caps.offset_y);
  return layout;
}

std::optional<RECT> FitMapRect(const RECT& printable, int view_width, int view_height) {
  if (view_width <= 0 || view_height <= 0) return std::nullopt;
  // The smaller ratio wins, so neither side overflows: 800 x 600 in 3700 x 5000 gives min(8.33,
  // 4.625) and a map of 3700 x 2775.
  const double d = std::min(static_cast<double>(printable.bottom - printable.top) / view_height,
                            static_cast<double>(printable.right - printable.left) / view_width);
  return RECT{0, 0, static_cast<LONG>(std::trunc(view_width * d)), static_cast<LONG>(std::trunc(view_height * d))};
}

}  // namespace tarkel_print
