/*
 * Cuts overlay geometry down to what can be seen, lines in map positions and filled outlines in
 * pixels. For a polyline, each segment first passes an integer touch test, then gets its visible
 * range computed, and the pieces are joined into runs handed to a callback. Polygons take a
 * separate path that trims the outline against one edge of the rectangle after another. Nothing is
 * kept between calls.
 */
#include "clipping.h"

#include <algorithm>
#include <cmath>

namespace net_glyph {
namespace {

bool InBox(const Position& p, const PositionBox& box) { return box.Contains(p.longitude, p.latitude); }

// The sign of (b - a) x (p - a).
int Side(const Position& a, const Position& b, int64_t px, int64_t py) {
  // Positive when p lies to the left of a->b: for (0, 0) to (10, 0) and p = (0, 5) it is 50. Only
  // the sign is returned, so callers can multiply two results without overflow.
  const int64_t cross = (int64_t{b.longitude} - a.longitude) * (py - a.latitude) -
                        (int64_t{b.latitude} - a.latitude) * (px - a.longitude);
  return (cross > 0) - (cross < 0);
}

// The parameters [t0, t1] of the part of a->b inside `box` (Liang-Barsky);
// false when no part is.
bool ClipRange(const Position& a, const Position& b, const PositionBox& box, double* t0, double* t1) {
  const double dx = double(b.longitude) - a.longitude;
  const double dy = double(b.latitude) - a.latitude;
  // One entry each for west, east, south and north: p is the movement towards the outside of that
  // edge, q the distance from a to the edge, negative when a is outside.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {double(a.longitude - box.west), double(box.east - a.longitude), double(a.latitude - box.south),
                       double(box.north - a.latitude)};
  *t0 = 0;
  *t1 = 1;
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so it is either wholly beyond it or not limited by
    // it; dividing would be by zero.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    // Negative p enters through the edge and raises t0, positive p leaves and lowers t1. From
    // longitude 0 to 100 with a box from 20 to 60, t0 becomes 0.2 and t1 0.6.
    const double t = q[i] / p[i];
    if (p[i] < 0)
      *t0 = std::max(*t0, t);
    else
      *t1 = std::min(*t1, t);
  }
  return *t0 <= *t1;
}

Position At(const Position& a, const Position& b, double t) {
  return {static_cast<int32_t>(a.longitude + (double(b.longitude) - a.longitude) * t),
          static_cast<int32_t>(a.latitude + (double(b.latitude) - a.latitude) * t)};
}

}  // namespace

bool SegmentTouches(const Position& a, const Position& b, const PositionBox& box) {
  const PositionBox bounds{std::min(a.longitude, b.longitude), std::max(a.latitude, b.latitude),
                           std::max(a.longitude, b.longitude), std::min(a.latitude, b.latitude)};
  if (!bounds.Overlaps(box)) return false;
  // A segment along an axis fills its own bounds, so overlapping bounds already settle it.
  if (a.longitude == b.longitude || a.latitude == b.latitude) return true;
  // The line meets the box when the box's corners off its direction lie on
  // both sides of it: north-west and south-east for a rising segment,
  // south-west and north-east for a falling one.
  const bool rising = (b.longitude > a.longitude) == (b.latitude > a.latitude);
  const int s1 = rising ? Side(a, b, box.west, box.north) : Side(a, b, box.west, box.south);
  const int s2 = rising ? Side(a, b, box.east, box.south) : Side(a, b, box.east, box.north);
  // A corner exactly on the line gives 0 and counts as touching. For (0, 0) to (10, 10) and a box
  // from (6, 0) to (10, 4), both corners give -1, so the product is 1 and the box is missed
  // although the bounds overlap.
  return s1 * s2 <= 0;
}

// Calls `run` once for each unbroken stretch inside the box, so a chain that leaves and comes back
// gives two. The vector passed is reused for the next stretch, so the callback must copy what it
// wants to keep. A chain of fewer than two points gives nothing.
void ClipPolyline(const std::vector<Position>& chain, const PositionBox& box,
                  const std::function<void(const std::vector<Position>&)>& run) {
  std::vector<Position> points;
  bool open = false;
  for (size_t i = 1; i < chain.size(); ++i) {
    const Position& a = chain[i - 1];
    const Position& b = chain[i];
    if (a == b || !SegmentTouches(a, b, box)) continue;
    double t0, t1;
    if (!ClipRange(a, b, box, &t0, &t1)) continue;
    // `open` means the previous segment ended inside the box, so its end is already the last point
    // and is this segment's start.
    if (!open) {
      points.clear();
      points.push_back(InBox(a, box) ? a : At(a, b, t0));
      open = true;
    }
    if (InBox(b, box)) {
      points.push_back(b);
    } else {
      points.push_back(At(a, b, t1));
      run(points);
      open = false;
    }
  }
  // A chain that ends inside the box has not had its last stretch handed over yet.
  if (open) run(points);
}

// Expects a closed outline, the first point repeated at the end, since only the sides between
// neighbours are walked; the result is closed too, or empty. Points on the right and bottom edges
// count as inside.
std::vector<POINT> ClipPolygon(std::vector<POINT> points, const RECT& clip) {
  // One pass per edge: left, right, top, bottom. `inside` tests a point,
  // `cross` gives where a -> b crosses the edge.
  struct Edge {
    bool (*inside)(const POINT&, const RECT&);
    bool vertical;
    LONG RECT::*line;
  };
  static const Edge kEdges[] = {
      {[](const POINT& p, const RECT& r) { return p.x >= r.left; }, true, &RECT::left},
      {[](const POINT& p, const RECT& r) { return p.x <= r.right; }, true, &RECT::right},
      {[](const POINT& p, const RECT& r) { return p.y >= r.top; }, false, &RECT::top},
      {[](const POINT& p, const RECT& r) { return p.y <= r.bottom; }, false, &RECT::bottom},
  };
  for (const Edge& edge : kEdges) {
    if (points.empty()) break;
    std::vector<POINT> out;
    auto cross = [&](const POINT& a, const POINT& b) {
      const double line = clip.*edge.line;
      if (edge.vertical) {
        // Never divides by zero: `cross` is called only when a and b lie on different sides of the
        // edge, so they differ in this coordinate.
        const double t = (line - a.x) / (double(b.x) - a.x);
        return POINT{static_cast<LONG>(line), static_cast<LONG>(a.y + (double(b.y) - a.y) * t)};
      }
      const double t = (line - a.y) / (double(b.y) - a.y);
      return POINT{static_cast<LONG>(a.x + (double(b.x) - a.x) * t), static_cast<LONG>(line)};
    };
    for (size_t i = 1; i < points.size(); ++i) {
      const POINT& a = points[i - 1];
      const POINT& b = points[i];
      const bool a_in = edge.inside(a, clip);
      const bool b_in = edge.inside(b, clip);
      if (a_in && b_in) {
        out.push_back(b);
      } else if (a_in) {
        out.push_back(cross(a, b));
      } else if (b_in) {
        out.push_back(cross(a, b));
        out.push_back(b);
      }
    }
    // Each step adds only its end point or a crossing, so the outline has to be closed again for
    // the next pass. A, B, C, A wholly inside becomes B, C, A and then B, C, A, B.
    if (!out.empty()) out.push_back(out.front());
    points = std::move(out);
  }
  return points;
}

}  // namespace net_glyph
