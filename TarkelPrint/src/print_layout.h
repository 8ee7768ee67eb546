// Where the parts of the printed page go, in the printer's device pixels.
// Margins are measured from the paper's edges; the printable area's corner
// on the paper (PHYSICALOFFSET) is taken off so that the page origin is
// relative to what the printer can reach. The map is fitted into the
// printable rectangle keeping the screen view's proportions.
#pragma once

#include <gdi/types.h>

#include <optional>

namespace tarkel_print {

struct PrinterCaps {
  int horz_res = 0;  // HORZRES, VERTRES: pixels of the printable area
  int vert_res = 0;
  int horz_size = 0;  // HORZSIZE, VERTSIZE: its millimetres
  int vert_size = 0;
  int offset_x = 0;  // PHYSICALOFFSETX/Y
  int offset_y = 0;
  int log_pixels_y = 0;
};

struct Margins {  // hundredths of millimetres
  int left = 2500;
  int right = 2500;
  int top = 2500;
  int bottom = 2500;
};

struct PrintLayout {
  RECT printable{};  // (0, 0, width, height), relative to the origin
  POINT origin{};    // the viewport origin on the device
};

PrinterCaps ReadPrinterCaps(HDC dc);
PrintLayout LayOutPage(const PrinterCaps& caps, const Margins& margins);

// The map's rectangle (0, 0, w, h) relative to the origin: the view of
// view_width x view_height screen pixels scaled to fill the printable area
// in one direction. Nothing for an empty view (no map is drawn then).
std::optional<RECT> FitMapRect(const RECT& printable, int view_width, int view_height);

}  // namespace tarkel_print
