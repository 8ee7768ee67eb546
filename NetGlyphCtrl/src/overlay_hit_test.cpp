/*
 * Finds the overlay object under a clicked position and returns its handle, or 0 if nothing is
 * hit. The click is turned into a pixel once, and a HitTester then checks records against it: icon
 * labels first, then shape labels, icons and shapes, with the first hit ending the search. Labels
 * are compared in longitude and latitude, whereas icons and shapes are projected through the
 * mapper and compared in pixels. The mapper must therefore keep the same view throughout a call.
 */
#include "overlay_hit_test.h"

#include <algorithm>
#include <cmath>

namespace net_glyph {
namespace {

// Whether (x, y) lies within `r` pixels of the segment a-b: the foot of the
// perpendicular must fall in the segment's box widened by r, and the
// distance to it be at most r.
bool NearSegment(POINT p, POINT a, POINT b, int r) {
  // The ends must differ, or the division below is by zero; Pixels guarantees that by dropping
  // repeats. With a (0,0), b (10,0) and p (4,3), t is 0.4, the foot is (4,0) and the distance 3, a
  // hit for r = 3.
  const double dx = double(b.x) - a.x;
  const double dy = double(b.y) - a.y;
  const double t = ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / (dx * dx + dy * dy);
  const int64_t fx = static_cast<int64_t>(a.x + t * dx);
  const int64_t fy = static_cast<int64_t>(a.y + t * dy);
  if (fx < std::min(a.x, b.x) - r || fx > std::max(a.x, b.x) + r || fy < std::min(a.y, b.y) - r ||
      fy > std::max(a.y, b.y) + r)
    return false;
  // The distance is truncated before the comparison, so 3.9 pixels still counts as within 3.
  return static_cast<int64_t>(std::hypot(double(p.x - fx), double(p.y - fy))) <= r;
}

// Whether the segments p-q and a-b cross properly: each one's ends strictly
// on opposite sides of the other's line.
bool CrossProperly(POINT p, POINT q, POINT a, POINT b) {
  auto side = [](POINT o, POINT d, POINT x) {
    // The sign of the cross product, computed in double so that large pixel coordinates cannot
    // overflow. For o (0,0) and d (10,0), the point (5,3) gives 30 and so 1, and (5,-3) gives -1.
    const double c = (double(d.x) - o.x) * (double(x.y) - o.y) - (double(d.y) - o.y) * (double(x.x) - o.x);
    return (c > 0) - (c < 0);
  };
  return side(p, q, a) * side(p, q, b) < 0 && side(a, b, p) * side(a, b, q) < 0;
}

// Holds one click for the length of one search. The mapper is kept by reference and must outlive
// the tester.
class HitTester {
 public:
  HitTester(PositionMapper& mapper, const Position& position, int32_t scale, int32_t reference_scale)
      : mapper_(mapper),
        position_(position),
        click_(mapper.ToPixel(position.longitude, position.latitude)),
        scale_(scale),
        reference_scale_(reference_scale) {}

  // A label without a last box cannot be hit.
  bool Label(const OverlayLabelRecord& label) const {
    return (label.flags & kVisibleFlag) && label.last_box &&
           label.last_box->Contains(position_.longitude, position_.latitude);
  }

  bool Icon(const OverlayIconRecord& icon) {
    if (!(icon.flags & kVisibleFlag)) return false;
    const POINT at = mapper_.ToPixel(icon.position.longitude, icon.position.latitude);
    // Widened to 64 bits before the offset is added. The rectangle excludes its far edges: an icon
    // 5 wide at x = 100 with no offset covers 98 to 102.
    const int64_t left = int64_t{at.x} - icon.width / 2 + icon.x_offset;
    const int64_t top = int64_t{at.y} - icon.height / 2 + icon.y_offset;
    return click_.x >= left && click_.x < left + icon.width && click_.y >= top && click_.y < top + icon.height;
  }

  bool Shape(const OverlayShapeRecord& shape) {
    if (!(shape.flags & kVisibleFlag)) return false;
    // Widening by the line width keeps clicks on the outer part of a stroke, beyond the points
    // themselves, from being rejected by this quick test.
    const PositionBox box = shape.box.Widened(PositionWidth(mapper_, scale_, reference_scale_, shape.width));
    if (!InPixelRect(box)) return false;
    switch (shape.kind) {
      case kPolyline:
        // A single point forms no segment, so OnLine could never hit it; the distance to the point
        // is tested instead.
        if (shape.points.size() == 1) {
          const POINT at = mapper_.ToPixel(shape.points[0].longitude, shape.points[0].latitude);
          return static_cast<int64_t>(std::hypot(double(click_.x - at.x), double(click_.y - at.y))) <=
                 (shape.width + 1) / 2;
        }
        return OnLine(Pixels(shape), shape.width);
      case kCircle: return InCircle(shape);
      case kPolygon: return InPolygon(shape);
    }
    return false;
  }

 private:
  bool InPixelRect(const PositionBox& box) {
    // The corners are sorted below because north and west need not map to the smaller pixel
    // values.
    const POINT a = mapper_.ToPixel(box.west, box.north);
    const POINT b = mapper_.ToPixel(box.east, box.south);
    return click_.x >= std::min(a.x, b.x) && click_.x <= std::max(a.x, b.x) && click_.y >= std::min(a.y, b.y) &&
           click_.y <= std::max(a.y, b.y);
  }

  // The chain's pixels, consecutive repeats left out.
  std::vector<POINT> Pixels(const OverlayShapeRecord& shape) {
    std::vector<POINT> pixels;
    for (const Position& p : shape.points) {
      const POINT px = mapper_.ToPixel(p.longitude, p.latitude);
      if (pixels.empty() || px.x != pixels.back().x || px.y != pixels.back().y) pixels.push_back(px);
    }
    return pixels;
  }

  bool OnLine(const std::vector<POINT>& pixels, int width) {
    // Half the drawn width, rounded up: widths 3 and 4 both give 2.
    const int r = (AutoLineWidth(scale_, reference_scale_, width) + 1) / 2;
    for (size_t i = 1; i < pixels.size(); ++i) {
      if (NearSegment(click_, pixels[i - 1], pixels[i], r)) return true;
    }
    return false;
  }

  // Inside the ellipse drawn through the first two distinct points. A flat
  // ellipse has no inside.
  bool InCircle(const OverlayShapeRecord& shape) {
    const Position& first = shape.points.front();
    auto second =
        std::find_if(shape.points.begin(), shape.points.end(), [&](const Position& p) { return !(p == first); });
    if (second == shape.points.end()) return false;
    const POINT a = mapper_.ToPixel(first.longitude, first.latitude);
    const POINT b = mapper_.ToPixel(second->longitude, second->latitude);
    const RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (click_.x < r.left || click_.x > r.right || click_.y < r.top || click_.y > r.bottom) return false;
    // Integer halves, so a box one pixel wide gives 0 and is rejected as flat.
    const double ha = (r.right - r.left) / 2;
    const double hb = (r.bottom - r.top) / 2;
    if (ha <= 0 || hb <= 0) return false;
    const double u = (click_.x - r.left - ha) / ha;
    // The square of the ellipse's half-height at this column. In a box 20 by 10, x = 16 gives u =
    // 0.6 and 16, so y may be 4 from the middle. It turns negative at the edge of an odd-sized
    // box, hence the check before the square root.
    const double inside = hb * hb * (1 - u * u);
    return inside >= 0 && std::abs(click_.y - r.top - hb) <= std::sqrt(inside);
  }

  bool InPolygon(const OverlayShapeRecord& shape) {
    if (shape.point_count == 0) return false;
    std::vector<POINT> pixels = Pixels(shape);
    // The stroke counts as part of the polygon, even where it reaches outside the outline.
    if (OnLine(pixels, shape.width)) return true;
    LONG left = pixels[0].x, right = pixels[0].x, top = pixels[0].y, bottom = pixels[0].y;
    for (const POINT& p : pixels) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    if (click_.x < left || click_.x > right || click_.y < top || click_.y > bottom) return false;
    // End of a horizontal ray that stops 50 pixels right of the polygon, surely outside it. In a
    // square from (0,0) to (10,10), a click at (4,5) crosses only the right side; an odd count
    // means inside.
    const POINT far{right + 50, click_.y};
    int crossings = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      // The remainder joins the last point back to the first, closing the outline.
      if (CrossProperly(click_, far, pixels[i], pixels[(i + 1) % pixels.size()])) ++crossings;
    }
    return crossings % 2 == 1;
  }

  PositionMapper& mapper_;
  Position position_;
  POINT click_;
  int32_t scale_;
  int32_t reference_scale_;
};

}  // namespace

OverlayHandle HitTestOverlay(PositionMapper& mapper, const Position& position, int32_t real_scale,
                             int32_t reference_scale, ShapeStore& shapes, IconStore& icons) {
  // Without a positive scale nothing is tested and the answer is 0.
  if (real_scale <= 0) return 0;
  HitTester test(mapper, position, real_scale, reference_scale);
  auto label_hit = [&](auto& store) {
    const OverlayHandle label =
        store.labels().FindDown([&](OverlayHandle, const OverlayLabelRecord& l) { return test.Label(l); });
    // A label hit returns the object that owns the label, not the label's own handle.
    return label ? store.labels().Find(label)->owner : 0;
  };
  if (OverlayHandle h = label_hit(icons)) return h;
  if (OverlayHandle h = label_hit(shapes)) return h;
  // Icons are searched before shapes, so an icon wins over a shape at the same spot.
  if (OverlayHandle h =
          icons.objects().FindDown([&](OverlayHandle, const OverlayIconRecord& i) { return test.Icon(i); }))
    return h;
  return shapes.objects().FindDown([&](OverlayHandle, const OverlayShapeRecord& s) { return test.Shape(s); });
}

}  // namespace net_glyph
