// Which parts of a polygon's border get an outline: the vertex flags mark
// repeated vertices (the closing point and the ends of bridge edges), and
// the edges between two flagged vertices are not outlined; of what remains,
// segments along or beyond one edge of the unit's canvas are left out, so the
// cut edges of polygons that cross unit borders stay free of outline.
#pragma once

#include <cstddef>
#include <cstdint>

#include <gdi/types.h>

namespace fenric_vector {

// Calls `run(begin, end)` for each run of points begin..end (inclusive) that
// the vertex flags leave to be outlined. A run ends at a flagged vertex
// whose predecessor is not flagged, and the next run starts there; an edge
// between two flagged vertices restarts the run after it. Points after the
// last flagged vertex are not outlined.
template <typename Run>
void ForEachFlaggedRun(const uint8_t* flags, size_t count, Run&& run) {
  size_t start = 0;
  for (size_t i = 1; i < count; ++i) {
    if (flags[i] != 1) continue;
    if (flags[i - 1] != 1) run(start, i);
    start = i;
  }
}

// Calls `run(begin, end)` for each polyline begin..end (inclusive, at least
// two points) of points[0..count) that is not beyond one edge of the canvas
// width x height: a segment whose end lies beyond the same edge (x <= 0,
// x >= width, y <= 0, y >= height) as its start is left out.
template <typename Run>
void ForEachCanvasRun(const POINT* points, size_t count, int64_t width, int64_t height, Run&& run) {
  auto code = [&](POINT p) {
    return (p.x <= 0 ? 1u : 0u) | (p.x >= width ? 2u : 0u) | (p.y <= 0 ? 4u : 0u) | (p.y >= height ? 8u : 0u);
  };
  size_t start = 0;
  for (size_t i = 1; i < count; ++i) {
    const unsigned here = code(points[i]);
    if (here == 0) continue;
    if ((here & code(points[i - 1])) == 0) run(start, i);
    start = i;
  }
  if (count - start >= 2) run(start, count - 1);
}

}  // namespace fenric_vector
