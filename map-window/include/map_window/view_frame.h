// The frame one map window draws around the part of the map the other window
// shows: the main map outlines the sub map's view, the sub map the main
// map's.
#pragma once

#include <interfaces/map_window.h>

#include <gdi/types.h>

#include <optional>

namespace map_window {

// The outline's colour (red 197, green 0, blue 63).
inline constexpr COLORREF kViewFrameColor = 0x003F00C5;

enum class FrameCentre {
  kAsShown,       // where `framed` shows it
  kOnDrawingMap,  // moved onto `drawing`'s centre, as when `framed` has not followed it yet
};

// The rectangle, in `drawing`'s client pixels, of the view `framed` shows:
// `framed`'s view corners (left, bottom) and (right, top) become positions
// through its GetMapPoint at its scale, optionally moved by the difference of
// the two centres, and those become `drawing`'s pixels through its
// GetViewPoint at its scale (the lower-left gives left and bottom, the
// upper-right right and top). Nothing unless all four conversions (and the
// reads of ranges, scales and centres) succeed with S_OK.
std::optional<RECT> ViewFrameRect(ITarkelMapWindow* framed, ITarkelMapWindow* drawing, FrameCentre centre);

// Outlines `rect` one pixel wide, inside it, in the frame colour.
void DrawViewFrame(HDC dc, const RECT& rect);

}  // namespace map_window
