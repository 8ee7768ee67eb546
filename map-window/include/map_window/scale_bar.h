// Where the scale bar of a map view goes: an L-shaped bar in the lower-left
// corner whose legs are a round length on the ground (east and north) at the
// view's latitude and real scale, with its length written beside it. Drawing
// it is the caller's; this computes every figure so that the screen and the
// printed page share it. On screen the destination and the body rectangle are
// the same; a printout passes its page rectangle as destination and the view's
// body rectangle, so that every size grows with the print.
#pragma once

#include <base/types.h>
#include <gdi/types.h>

#include <optional>
#include <string>

namespace map_window {

// The round length in metres the bar shows at a real scale.
LONG ScaleBarLength(LONG real_scale);

// "500 m", or "1 km" from 1000 m on.
std::string ScaleBarLabel(LONG metres);

struct ScaleBarLayout {
  LONG metres;
  std::string label;
  // The polyline (corner_x, tick_top), (corner_x, corner_y), (end_x, corner_y).
  int corner_x;
  int corner_y;
  int tick_top;
  int end_x;
  int under_pen_width;  // white, drawn first
  int over_pen_width;   // black, drawn over it
  int font_height;      // negative: an em height in pixels
  int label_left;       // top-left corner of the label's text cell
  int label_top;
};

// The bar for a view centred at `latitude` (1/256 arc-seconds). Nothing when
// the body rectangle is empty (a minimized window) or the scale is not one a
// map window accepts. Figures too large for an int are held at its bounds.
std::optional<ScaleBarLayout> LayOutScaleBar(LONG latitude, LONG real_scale, const RECT& destination, const RECT& body);

// The bar twice (a wide white line under a narrow black one) and its length
// in black on white beside it; the DC is left as it was.
void DrawScaleBar(HDC dc, const ScaleBarLayout& bar);

}  // namespace map_window
