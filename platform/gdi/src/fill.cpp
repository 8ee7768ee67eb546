// Scanline filling of polygons with exact integer crossings.
#include "raster.h"

#include <algorithm>

namespace gdi {
namespace {

using Wide = __int128;

int64_t FloorDiv(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int64_t>(q);
}
int64_t CeilDiv(Wide a, Wide b) { return -FloorDiv(-a, b); }

struct Edge {
  FixedPoint top;     // the end with the smaller y
  FixedPoint bottom;
  int direction;      // +1 downwards, -1 upwards as drawn
  int64_t first_row;  // rows whose sample line crosses the edge, top edge in, bottom out
  int64_t last_row;

};

// An edge crossing the rows being filled. Its crossing (the first pixel at or
// right of the edge) is computed exactly once, then stepped row by row with
// a quotient and remainder, which stay exact without wide arithmetic.
struct ActiveEdge {
  const Edge* edge;
  int64_t x;        // ceil(N / D) for the numerator N of this row
  int64_t excess;   // x * D - N, in [0, D)
  int64_t step;     // the whole pixels the crossing moves per row
  int64_t step_rest;
  int64_t denominator;

  ActiveEdge(const Edge* e, int64_t y) : edge(e) {
    const Wide dy = e->bottom.y - e->top.y;
    denominator = static_cast<int64_t>(dy * kFixedOne);
    const Wide num = Wide(e->top.x) * dy + (Wide(y) * kFixedOne - e->top.y) * Wide(e->bottom.x - e->top.x);
    x = CeilDiv(num, denominator);
    excess = static_cast<int64_t>(Wide(x) * denominator - num);
    const int64_t increment = kFixedOne * (e->bottom.x - e->top.x);  // of N per row
    step = FloorDiv(increment, denominator);
    step_rest = increment - step * denominator;
  }

  void NextRow() {
    x += step;
    excess -= step_rest;
    if (excess < 0) {
      ++x;
      excess += denominator;
    }
  }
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
      if (a.y == b.y) continue;
      Edge e = a.y < b.y ? Edge{a, b, 1, 0, 0} : Edge{b, a, -1, 0, 0};
      e.first_row = CeilDiv(e.top.y, kFixedOne);
      e.last_row = CeilDiv(e.bottom.y, kFixedOne) - 1;
      if (e.first_row > e.last_row || e.last_row < target.top || e.first_row >= target.bottom) continue;
      edges.push_back(e);
    }
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.first_row < q.first_row; });
  const int64_t start = std::max<int64_t>(edges.front().first_row, target.top);
  std::vector<ActiveEdge> active;
  size_t next = 0;
  std::vector<Crossing> crossings;
  for (int64_t y = start; y < target.bottom; ++y) {
    active.erase(std::remove_if(active.begin(), active.end(), [y](const ActiveEdge& a) { return a.edge->last_row < y; }),
                 active.end());
    for (; next < edges.size() && edges[next].first_row <= y; ++next)
      if (edges[next].last_row >= y) active.emplace_back(&edges[next], y);
    if (active.empty()) {
      if (next == edges.size()) break;
      continue;
    }
    crossings.clear();
    for (ActiveEdge& a : active) {
      crossings.push_back({a.x, a.edge->direction});
      a.NextRow();
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    int count = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      count = winding ? count + crossings[i].direction : count ^ 1;
      if (count != 0) PaintSpan(target, y, crossings[i].x, crossings[i + 1].x, paint);
    }
  }
}

}  // namespace gdi
