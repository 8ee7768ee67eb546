// Wide lines and ellipses, painted row by row as merged spans so that a pixel
// covered by several pieces (segments, round joins and caps) is painted once;
// in the copy mode, where painting a pixel twice changes nothing, a wide
// line's pieces are painted one after another instead.
#include "edge_step.h"

#include <gdi/dc.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace gdi {
namespace {

struct Span {
  int64_t left;
  int64_t right;
};

// A part of a wide line: a segment's band (a quadrilateral) or a disc at a vertex.
struct Piece {
  bool disc;
  FixedPoint corner[4];  // the band
  FixedPoint centre;     // the disc
  double radius;         // in fixed units
  int64_t first_row;
  int64_t last_row;
  int64_t first_column;  // no pixel of the piece lies left of it
  int64_t last_column;   // or right of it
};

// Rounding of device coordinates, which fit 64 bits, without calls to the
// library's rounding of every double.
int64_t Ceil(double v) {
  const auto whole = static_cast<int64_t>(v);  // towards zero
  return whole + (v > static_cast<double>(whole) ? 1 : 0);
}
int64_t Floor(double v) {
  const auto whole = static_cast<int64_t>(v);
  return whole - (v < static_cast<double>(whole) ? 1 : 0);
}

// A piece crossing the rows being painted. SpanAt is asked for every row
// from the one it was made for, in order, so each edge of a band is divided
// out on the first row whose sample line it crosses and then stepped.
class ActivePiece {
 public:
  explicit ActivePiece(const Piece& piece) : piece_(&piece) {
    if (piece.disc) return;
    for (int i = 0; i < 4; ++i) {
      FixedPoint a = piece.corner[i];
      FixedPoint b = piece.corner[(i + 1) % 4];
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      edges_[edge_count_++] = SteppedEdge{a, b, CeilDivide(a.y, kFixedOne), CeilDivide(b.y, kFixedOne) - 1};
    }
  }
  const Piece& piece() const { return *piece_; }

  [[gnu::always_inline]] bool SpanAt(int64_t y, Span* span) {
    const Piece& p = *piece_;
    if (p.disc) {
      const double dy = static_cast<double>(y * kFixedOne - p.centre.y);
      const double left = p.radius * p.radius - dy * dy;
      if (left < 0) return false;
      const double half = std::sqrt(left);
      span->left = Ceil((static_cast<double>(p.centre.x) - half) / kFixedOne);
      span->right = Floor((static_cast<double>(p.centre.x) + half) / kFixedOne) + 1;
      return span->left < span->right;
    }
    if (y >= next_change_) FindCrossing(y);
    if (crossing_count_ == 0) return false;
    span->left = span->right = edges_[crossing_[0]].crossing.x;
    for (int i = 0; i < crossing_count_; ++i) {
      EdgeStep& step = edges_[crossing_[i]].crossing;
      span->left = std::min(span->left, step.x);
      span->right = std::max(span->right, step.x);
      step.NextRow();
    }
    return span->left < span->right;
  }

 private:
  // Lists the edges whose sample lines include row y, starting those that
  // begin here, and the next row from which that list changes; the rows in
  // between step only the edges listed.
  void FindCrossing(int64_t y) {
    crossing_count_ = 0;
    next_change_ = INT64_MAX;
    for (int i = 0; i < edge_count_; ++i) {
      SteppedEdge& e = edges_[i];
      if (y < e.first_row) {
        next_change_ = std::min(next_change_, e.first_row);
        continue;
      }
      if (y > e.last_row) continue;
      next_change_ = std::min(next_change_, e.last_row + 1);
      if (!e.started) {
        e.crossing = EdgeStep::At(e.top, e.bottom, y);
        e.started = true;
      }
      crossing_[crossing_count_++] = i;
    }
  }

  struct SteppedEdge {
    FixedPoint top;
    FixedPoint bottom;
    int64_t first_row;  // the rows whose sample line crosses the edge
    int64_t last_row;
    bool started = false;
    EdgeStep crossing{};
  };
  const Piece* piece_;
  SteppedEdge edges_[4];
  int edge_count_ = 0;
  int crossing_[4] = {};
  int crossing_count_ = 0;
  int64_t next_change_ = INT64_MIN;  // found on the first row asked
};

int64_t ToFixed(double v) { return static_cast<int64_t>(std::llround(v * kFixedOne)); }

Piece Disc(DevicePoint p, int width) {
  // An even width centres the disc between pixels, as the band of an even-width segment is.
  const int64_t shift = width % 2 == 0 ? kFixedOne / 2 : 0;
  Piece piece{};
  piece.disc = true;
  piece.centre = FixedPoint{p.x * kFixedOne - shift, p.y * kFixedOne - shift};
  piece.radius = width * kFixedOne / 2.0;
  const int64_t r = width * kFixedOne / 2;
  piece.first_row = CeilDivide(piece.centre.y - r, kFixedOne);
  piece.last_row = FloorDivide(piece.centre.y + r, kFixedOne);
  piece.first_column = FloorDivide(piece.centre.x - r, kFixedOne) - 1;
  piece.last_column = CeilDivide(piece.centre.x + r, kFixedOne) + 1;
  return piece;
}

Piece Band(DevicePoint a, DevicePoint b, int width) {
  const double dx = static_cast<double>(b.x - a.x);
  const double dy = static_cast<double>(b.y - a.y);
  const double scale = width / 2.0 / std::hypot(dx, dy);
  const double nx = -dy * scale;
  const double ny = dx * scale;
  Piece piece{};
  const double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
  const double bx = static_cast<double>(b.x), by = static_cast<double>(b.y);
  piece.corner[0] = FixedPoint{ToFixed(ax + nx), ToFixed(ay + ny)};
  piece.corner[1] = FixedPoint{ToFixed(bx + nx), ToFixed(by + ny)};
  piece.corner[2] = FixedPoint{ToFixed(bx - nx), ToFixed(by - ny)};
  piece.corner[3] = FixedPoint{ToFixed(ax - nx), ToFixed(ay - ny)};
  int64_t top = piece.corner[0].y, bottom = top;
  int64_t left = piece.corner[0].x, right = left;
  for (const FixedPoint& c : piece.corner) {
    top = std::min(top, c.y);
    bottom = std::max(bottom, c.y);
    left = std::min(left, c.x);
    right = std::max(right, c.x);
  }
  piece.first_row = CeilDivide(top, kFixedOne);
  piece.last_row = CeilDivide(bottom, kFixedOne) - 1;
  piece.first_column = FloorDivide(left, kFixedOne) - 1;
  piece.last_column = CeilDivide(right, kFixedOne) + 1;
  return piece;
}

// Paints, row by row, the union of the pieces' spans.
void PaintPieces(const Target& target, std::vector<Piece> pieces, const Paint& paint) {
  pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                              [&](const Piece& p) {
                                return p.first_row > p.last_row || p.last_row < target.top ||
                                       p.first_row >= target.bottom || p.last_column < target.left ||
                                       p.first_column >= target.right;
                              }),
               pieces.end());
  if (pieces.empty()) return;
  if (!paint.hatch && paint.rop2 == R2_COPYPEN) {
    // Painting a pixel again with the same value changes nothing, so each
    // piece paints its own rows and nothing is merged.
    Span span;
    for (const Piece& piece : pieces) {
      ActivePiece active(piece);
      const int64_t last = std::min<int64_t>(piece.last_row, target.bottom - 1);
      for (int64_t y = std::max<int64_t>(piece.first_row, target.top); y <= last; ++y)
        if (active.SpanAt(y, &span)) PaintSpan(target, y, span.left, span.right, paint);
    }
    return;
  }
  std::sort(pieces.begin(), pieces.end(), [](const Piece& p, const Piece& q) { return p.first_row < q.first_row; });
  std::vector<ActivePiece> active;
  std::vector<Span> spans;
  size_t next = 0;
  for (int64_t y = std::max<int64_t>(pieces.front().first_row, target.top); y < target.bottom; ++y) {
    for (; next < pieces.size() && pieces[next].first_row <= y; ++next)
      if (pieces[next].last_row >= y) active.emplace_back(pieces[next]);
    active.erase(
        std::remove_if(active.begin(), active.end(), [y](const ActivePiece& a) { return a.piece().last_row < y; }),
        active.end());
    if (active.empty() && next == pieces.size()) break;
    spans.clear();
    Span span;
    for (ActivePiece& a : active)
      if (a.SpanAt(y, &span)) spans.push_back(span);
    std::sort(spans.begin(), spans.end(), [](const Span& p, const Span& q) { return p.left < q.left; });
    for (size_t i = 0; i < spans.size();) {
      Span merged = spans[i++];
      while (i < spans.size() && spans[i].left <= merged.right) merged.right = std::max(merged.right, spans[i++].right);
      PaintSpan(target, y, merged.left, merged.right, paint);
    }
  }
}

}  // namespace

void DrawWideLine(const Target& target, const std::vector<DevicePoint>& points, bool closed, int width,
                  const Paint& paint) {
  if (paint.none || points.empty() || target.clip.empty()) return;
  std::vector<Piece> pieces;
  const size_t segments = closed ? points.size() : points.size() - 1;
  pieces.reserve(points.size() + segments);
  for (size_t i = 0; i < points.size(); ++i) pieces.push_back(Disc(points[i], width));
  for (size_t i = 0; i < segments; ++i) {
    const DevicePoint a = points[i];
    const DevicePoint b = points[(i + 1) % points.size()];
    if (a.x != b.x || a.y != b.y) pieces.push_back(Band(a, b, width));
  }
  PaintPieces(target, std::move(pieces), paint);
}

void DrawEllipse(const Target& target, int64_t left, int64_t top, int64_t right, int64_t bottom, int pen_width,
                 const Paint& pen, const Paint& brush) {
  if (left >= right || top >= bottom || target.clip.empty()) return;
  const double cx = (static_cast<double>(left) + static_cast<double>(right) - 1) / 2;
  const double cy = (static_cast<double>(top) + static_cast<double>(bottom) - 1) / 2;
  const double ax = (static_cast<double>(right) - static_cast<double>(left)) / 2;
  const double ay = (static_cast<double>(bottom) - static_cast<double>(top)) / 2;
  // The pixels of row y within the ellipse of half-axes (rx, ry).
  auto span_at = [&](int64_t y, double rx, double ry, Span* span) {
    if (rx <= 0 || ry <= 0) return false;
    const double t = (static_cast<double>(y) - cy) / ry;
    if (t * t > 1) return false;
    const double half = rx * std::sqrt(1 - t * t);
    span->left = static_cast<int64_t>(std::ceil(cx - half));
    span->right = static_cast<int64_t>(std::floor(cx + half)) + 1;
    return span->left < span->right;
  };
  const int64_t from = std::max<int64_t>(top, target.top);
  const int64_t to = std::min<int64_t>(bottom, target.bottom);
  for (int64_t y = from; y < to; ++y) {
    Span outer, inner;
    if (!span_at(y, ax, ay, &outer)) continue;
    if (!span_at(y, ax - pen_width, ay - pen_width, &inner)) {
      PaintSpan(target, y, outer.left, outer.right, pen_width > 0 ? pen : brush);
      continue;
    }
    PaintSpan(target, y, inner.left, inner.right, brush);
    PaintSpan(target, y, outer.left, inner.left, pen);
    PaintSpan(target, y, inner.right, outer.right, pen);
  }
}

}  // namespace gdi
