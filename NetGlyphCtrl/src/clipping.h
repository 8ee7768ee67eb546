// Clipping of shapes to a view before they reach the drawing layer.
//
// Polylines are cut in position units into runs that lie in a clip box, so
// that only visible parts are converted and drawn. Polygons are cut in
// pixels against a rectangle (Sutherland-Hodgman), which keeps huge polygons
// within the drawing layer's coordinate range.
#pragma once

#include "overlay_records.h"

#include <gdi/types.h>

#include <functional>
#include <vector>

namespace net_glyph {

// Whether the segment from `a` to `b` has a point in `box` (edges included).
bool SegmentTouches(const Position& a, const Position& b, const PositionBox& box);

// Splits a chain into runs inside `box`: each run starts at a point in the box
// or where the chain enters it, and ends where the chain leaves it or at its
// last point. Consecutive repeated points are skipped. `run` receives each
// run's points in order.
void ClipPolyline(const std::vector<Position>& chain, const PositionBox& box,
                  const std::function<void(const std::vector<Position>&)>& run);

// The polygon `points` (closed by its first point repeated) clipped to
// `clip` (edges inside), closed the same way; empty when nothing is left.
std::vector<POINT> ClipPolygon(std::vector<POINT> points, const RECT& clip);

}  // namespace net_glyph
