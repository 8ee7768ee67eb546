/*
 * Does set arithmetic on pixel areas held as banded rectangle lists. CombineRectLists cuts both
 * inputs at every top and bottom edge, asks SpansAt for the columns each covers in a band, and
 * lets CombineSpans apply the mode to them. Bands that continue the one above are merged as they
 * are produced, which keeps the result in the form the header describes. The remaining functions
 * build, move, measure and query such lists.
 */
#include "rect_list.h"

#include <gdi/dc.h>
#include <gdi/region.h>

#include <algorithm>
#include <limits>

namespace gdi {
namespace {

struct Span {
  LONG left;
  LONG right;
};

// The spans of `rects` in the band starting at `top` (bands never straddle a
// break of the sweep, so a rectangle covers the whole band or none of it).
std::vector<Span> SpansAt(const RectList& rects, LONG top) {
  std::vector<Span> spans;
  for (const RECT& r : rects)
    if (r.top <= top && top < r.bottom) spans.push_back({r.left, r.right});
  return spans;
}

bool Keep(int mode, bool in_a, bool in_b) {
  switch (mode) {
    case RGN_AND: return in_a && in_b;
    case RGN_OR: return in_a || in_b;
    case RGN_XOR: return in_a != in_b;
    default: return in_a && !in_b;  // RGN_DIFF
  }
}

// Combines two sorted, disjoint span lists by sweeping their edges.
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode) {
  // Between neighbouring edges neither input changes, so testing the left edge settles the whole
  // interval. For [0, 10) XOR [5, 15) the edges are 0, 5, 10 and 15, and the result is [0, 5) and
  // [10, 15).
  std::vector<LONG> xs;
  for (const Span& s : a) xs.insert(xs.end(), {s.left, s.right});
  for (const Span& s : b) xs.insert(xs.end(), {s.left, s.right});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto inside = [](const std::vector<Span>& spans, LONG x) {
    for (const Span& s : spans)
      if (s.left <= x && x < s.right) return true;
    return false;
  };
  std::vector<Span> out;
  // Written as i + 1 < size because size - 1 would wrap around for an empty list.
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    if (!Keep(mode, inside(a, xs[i]), inside(b, xs[i]))) continue;
    // Extending the last span keeps spans from touching: OR on the same input gives one span [0,
    // 15), not three.
    if (!out.empty() && out.back().right == xs[i])
      out.back().right = xs[i + 1];
    else
      out.push_back({xs[i], xs[i + 1]});
  }
  return out;
}

}  // namespace

LONG ClampToLong(int64_t v) {
  return static_cast<LONG>(std::clamp<int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

RectList RectListOf(LONG left, LONG top, LONG right, LONG bottom) {
  // Corners may come in either order.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return {};
  return {RECT{left, top, right, bottom}};
}

RectList CombineRectLists(const RectList& a, const RectList& b, int mode) {
  // Clipping to a box mostly meets one rectangle with one: their overlap, without the sweep.
  if (mode == RGN_AND && a.size() == 1 && b.size() == 1) {
    const RECT overlap{std::max(a[0].left, b[0].left), std::max(a[0].top, b[0].top), std::min(a[0].right, b[0].right),
                       std::min(a[0].bottom, b[0].bottom)};
    if (overlap.left >= overlap.right || overlap.top >= overlap.bottom) return {};
    return {overlap};
  }
  // No rectangle starts or ends between two neighbouring values here, which is what SpansAt relies
  // on.
  std::vector<LONG> ys;
  for (const RECT& r : a) ys.insert(ys.end(), {r.top, r.bottom});
  for (const RECT& r : b) ys.insert(ys.end(), {r.top, r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  RectList out;
  size_t previous_band = 0;  // where the last band's rectangles start in `out`
  std::vector<Span> previous;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    std::vector<Span> spans = CombineSpans(SpansAt(a, ys[i]), SpansAt(b, ys[i]), mode);
    if (spans.empty()) {
      // A gap ends the run, so the next band cannot join one above the gap.
      previous.clear();
      continue;
    }
    // Bands merge only when they meet and have identical spans. Joining rows 0 to 5 and 5 to 9 of
    // the same columns with RGN_OR gives one rectangle with rows 0 to 9.
    const bool joins = !previous.empty() && out.back().bottom == ys[i] && spans.size() == previous.size() &&
                       std::equal(spans.begin(), spans.end(), previous.begin(),
                                  [](const Span& p, const Span& q) { return p.left == q.left && p.right == q.right; });
    if (joins) {
      // Every rectangle of the last band grows together, so they still share a bottom. The spans
      // are equal, so previous stays valid.
      for (size_t k = previous_band; k < out.size(); ++k) out[k].bottom = ys[i + 1];
      continue;
    }
    previous_band = out.size();
    for (const Span& s : spans) out.push_back({s.left, ys[i], s.right, ys[i + 1]});
    previous = std::move(spans);
  }
  return out;
}

RectList OffsetRectList(const RectList& rects, int64_t dx, int64_t dy) {
  RectList out;
  for (const RECT& r : rects) {
    RECT moved{ClampToLong(r.left + dx), ClampToLong(r.top + dy), ClampToLong(r.right + dx),
               ClampToLong(r.bottom + dy)};
    // Clamping can flatten a rectangle: one whose right edge is the largest LONG and whose left is
    // 5 less, moved right by 10, has both edges at the limit and is dropped.
    if (moved.left < moved.right && moved.top < moved.bottom) out.push_back(moved);
  }
  return out;
}

RECT BoundsOf(const RectList& rects) {
  if (rects.empty()) return RECT{0, 0, 0, 0};
  // Starting from the first rectangle rather than zeros keeps the origin out of the box.
  RECT box = rects.front();
  for (const RECT& r : rects) {
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

int ComplexityOf(const RectList& rects) {
  if (rects.empty()) return NULLREGION;
  return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool RectListContains(const RectList& rects, int64_t x, int64_t y) {
  for (const RECT& r : rects)
    if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) return true;
  return false;
}

}  // namespace gdi
