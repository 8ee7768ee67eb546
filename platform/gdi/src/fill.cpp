// Scanline filling of polygons with exact integer crossings.
#include "edge_step.h"

#include <algorithm>

namespace gdi {
namespace {

struct Edge {
  FixedPoint top;  // the end with the smaller y
  FixedPoint bottom;
  int direction;      // +1 downwards, -1 upwards as drawn
  // An edge from 2.5 to 5 rows down covers rows 3 and 4, so two edges meeting at a point never
  // both count on the same row when they run on downwards.
  int64_t first_row;  // rows whose sample line crosses the edge, top edge in, bottom out
  int64_t last_row;
};

// An edge crossing the rows being filled.
struct ActiveEdge {
  // Points into the edges vector, which must not grow or be sorted again while edges are active.
  const Edge* edge;
  EdgeStep crossing;
};

struct Crossing {
  int64_t x;
  int direction;
};

}  // namespace

void FillContours(const Target& target, const std::vector<std::vector<FixedPoint>>& contours, bool winding,
                  const Paint& paint) {
  if (paint.none || target.clip.empty()) return;
  std::vector<Edge> edges;
  for (const auto& contour : contours) {
    for (size_t i = 0; i < contour.size(); ++i) {
      const FixedPoint a = contour[i];
      const FixedPoint b = contour[(i + 1) % contour.size()];
      // A horizontal edge crosses no sample line, and EdgeStep::At would divide by its height of
      // 0.
      if (a.y == b.y) continue;
      Edge e = a.y < b.y ? Edge{a, b, 1, 0, 0} : Edge{b, a, -1, 0, 0};
      e.first_row = CeilDivide(e.top.y, kFixedOne);
      e.last_row = CeilDivide(e.bottom.y, kFixedOne) - 1;
      if (e.first_row > e.last_row || e.last_row < target.top || e.first_row >= target.bottom) continue;
      edges.push_back(e);
    }
  }
  if (edges.empty()) return;
  // In this order a single index, next, finds the edges that begin on each row.
  std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.first_row < q.first_row; });
  const int64_t start = std::max<int64_t>(edges.front().first_row, target.top);
  std::vector<ActiveEdge> active;
  size_t next = 0;
  std::vector<Crossing> crossings;
  for (int64_t y = start; y < target.bottom; ++y) {
    active.erase(
        std::remove_if(active.begin(), active.end(), [y](const ActiveEdge& a) { return a.edge->last_row < y; }),
        active.end());
    // An edge that begins above the target gets its crossing computed directly for row y.
    for (; next < edges.size() && edges[next].first_row <= y; ++next)
      if (edges[next].last_row >= y)
        active.push_back(ActiveEdge{&edges[next], EdgeStep::At(edges[next].top, edges[next].bottom, y)});
    // A gap between contours is passed over; with no edges left to come, the filling is done.
    if (active.empty()) {
      if (next == edges.size()) break;
      continue;
    }
    crossings.clear();
    for (ActiveEdge& a : active) {
      crossings.push_back({a.crossing.x, a.edge->direction});
      // Stepped once for every row the edge is active, after its crossing for this row is stored.
      a.crossing.NextRow();
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    int count = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      // Two nested contours drawn in the same direction count 1, 2, 1, 0 with winding and fill
      // solid; the alternate mode gives 1, 0, 1, 0 and leaves a hole.
      count = winding ? count + crossings[i].direction : count ^ 1;
      if (count != 0) PaintSpan(target, y, crossings[i].x, crossings[i + 1].x, paint);
    }
  }
}

}  // namespace gdi
