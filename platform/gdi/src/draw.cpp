/*
 * Implements the GDI calls that fill and outline rectangles, ellipses, polygons and lines on a
 * device context. The drawing calls lock the context, check their arguments, record the call in
 * logical coordinates, and only then convert to device pixels and paint, so a refused call leaves
 * no record. Polygons go through DrawPolygons, which fills all contours together and then strokes
 * them, while lines go straight to StrokePath. The current position, kept in the context's state
 * in logical units, links MoveToEx, LineTo and GetCurrentPositionEx.
 */
#include <gdi/dc.h>
#include <gdi/draw.h>

#include "dc_paint.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace gdi;

namespace {

// Whole device pixels become fixed-point values that lie exactly on the sample lines FillContours
// tests.
std::vector<FixedPoint> FixedContour(const std::vector<DevicePoint>& points) {
  std::vector<FixedPoint> out;
  for (const DevicePoint& p : points) out.push_back(FixedPoint{p.x * kFixedOne, p.y * kFixedOne});
  return out;
}

std::vector<DevicePoint> DevicePoints(const Dc& dc, const POINT* points, size_t count) {
  std::vector<DevicePoint> out;
  for (size_t i = 0; i < count; ++i) out.push_back(ToDevice(dc, points[i]));
  return out;
}

// Draws the pen along the points: cosmetic segments each leaving out their last pixel, or one wide line.
void StrokePath(const Dc& dc, const Target& target, const std::vector<DevicePoint>& points, bool closed) {
  const Paint pen = PenPaint(dc);
  if (pen.none || points.size() < 2) return;
  // Wide pens take the whole path at once, since the joins between segments depend on their
  // neighbours.
  if (!dc.state.pen->Cosmetic()) {
    DrawWideLine(target, points, closed, dc.state.pen->log.lopnWidth.x, pen);
    return;
  }
  // A closed path of 4 points has 4 segments, the last returning to point 0 through the modulo
  // below; an open one has 3.
  const size_t segments = closed ? points.size() : points.size() - 1;
  int64_t dash_offset = 0;
  for (size_t i = 0; i < segments; ++i) {
    const DevicePoint from = points[i];
    const DevicePoint to = points[(i + 1) % points.size()];
    DrawThinLine(target, from, to, pen, dash_offset);
    // The dash pattern runs on across corners instead of restarting at each point. A segment
    // counts as many pixels as its longer axis: from (0,0) to (5,2) adds 5, as its last pixel is
    // left to the next segment.
    dash_offset += std::max(std::llabs(to.x - from.x), std::llabs(to.y - from.y));
  }
}

// Fills the contours with the brush, then outlines each with the pen.
void DrawPolygons(const Dc& dc, const std::vector<std::vector<DevicePoint>>& polygons) {
  const Target target = TargetOf(dc);
  std::vector<std::vector<FixedPoint>> contours;
  for (const auto& polygon : polygons) contours.push_back(FixedContour(polygon));
  // The contours are filled in one call because the fill mode decides, from all of them together,
  // whether an inner contour is a hole. The outline comes afterwards so that it lies over the
  // fill.
  FillContours(target, contours, dc.state.poly_fill_mode == WINDING, BrushPaint(dc, *dc.state.brush, dc.state.rop2));
  for (const auto& polygon : polygons) StrokePath(dc, target, polygon, true);
}

// Device pixels, with right and bottom just outside the area.
struct Box {
  int64_t left, top, right, bottom;
};

// Lets callers pass the corners in either order, and also covers a mapping that mirrors an axis:
// left 10 and right 2 become 2 and 10.
Box NormalisedDeviceBox(const Dc& dc, int left, int top, int right, int bottom) {
  Box b{dc.ToDeviceX(left), dc.ToDeviceY(top), dc.ToDeviceX(right), dc.ToDeviceY(bottom)};
  if (b.left > b.right) std::swap(b.left, b.right);
  if (b.top > b.bottom) std::swap(b.top, b.bottom);
  return b;
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DcLock lock(dc);
  auto found = Find<Brush>(brush);
  if (!lock || !rect || !found) return 0;
  lock->Record("FillRect", {rect->left, rect->top, rect->right, rect->bottom});
  // R2_COPYPEN is passed instead of the context's rop2, so the drawing mode set for shapes has no
  // effect on this fill.
  PaintRect(TargetOf(*lock), lock->ToDeviceX(rect->left), lock->ToDeviceY(rect->top), lock->ToDeviceX(rect->right),
            lock->ToDeviceY(rect->bottom), BrushPaint(*lock, *found, R2_COPYPEN));
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DcLock lock(dc);
  auto found = Find<Brush>(brush);
  if (!lock || !rect || !found) return 0;
  lock->Record("FrameRect", {rect->left, rect->top, rect->right, rect->bottom});
  const Box b{lock->ToDeviceX(rect->left), lock->ToDeviceY(rect->top), lock->ToDeviceX(rect->right),
              lock->ToDeviceY(rect->bottom)};
  // The corners are not swapped here: an empty or reversed rectangle paints nothing, yet counts as
  // success.
  if (b.left >= b.right || b.top >= b.bottom) return 1;
  const Target target = TargetOf(*lock);
  const Paint paint = BrushPaint(*lock, *found, R2_COPYPEN);
  // The top and bottom rows take the corners and the sides run between them, so the strips do not
  // overlap. The tests below keep a box one pixel high or wide from having the same strip painted
  // twice.
  PaintRect(target, b.left, b.top, b.right, b.top + 1, paint);
  if (b.bottom - 1 > b.top) PaintRect(target, b.left, b.bottom - 1, b.right, b.bottom, paint);
  PaintRect(target, b.left, b.top + 1, b.left + 1, b.bottom - 1, paint);
  if (b.right - 1 > b.left) PaintRect(target, b.right - 1, b.top + 1, b.right, b.bottom - 1, paint);
  return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  DcLock lock(dc);
  if (!lock) return FALSE;
  lock->Record("Rectangle", {left, top, right, bottom});
  const Dc& d = *lock;
  const Box b = NormalisedDeviceBox(d, left, top, right, bottom);
  const Target target = TargetOf(d);
  const Paint brush = BrushPaint(d, *d.state.brush, d.state.rop2);
  if (d.state.pen->Null()) {
    // Without a pen the shape loses its last column and row: a box from 0 to 10 is filled from 0
    // to 8.
    PaintRect(target, b.left, b.top, b.right - 1, b.bottom - 1, brush);
    return TRUE;
  }
  if (b.right - b.left < 1 || b.bottom - b.top < 1) return TRUE;
  PaintRect(target, b.left + 1, b.top + 1, b.right - 1, b.bottom - 1, brush);
  if (!d.state.pen->Cosmetic()) {
    // The path runs through the outermost pixels inside the box, so a box from 0 to 10 has its
    // corners at 0 and 9. The wide line is drawn after the fill and covers its border.
    StrokePath(d, target, {{b.left, b.top}, {b.right - 1, b.top}, {b.right - 1, b.bottom - 1}, {b.left, b.bottom - 1}},
               true);
    return TRUE;
  }
  // The one-pixel frame: full top and bottom rows, then the sides between them.
  const Paint pen = PenPaint(d);
  PaintRect(target, b.left, b.top, b.right, b.top + 1, pen);
  if (b.bottom - 1 > b.top) PaintRect(target, b.left, b.bottom - 1, b.right, b.bottom, pen);
  PaintRect(target, b.left, b.top + 1, b.left + 1, b.bottom - 1, pen);
  if (b.right - 1 > b.left) PaintRect(target, b.right - 1, b.top + 1, b.right, b.bottom - 1, pen);
  return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  DcLock lock(dc);
  if (!lock) return FALSE;
  lock->Record("Ellipse", {left, top, right, bottom});
  const Dc& d = *lock;
  Box b = NormalisedDeviceBox(d, left, top, right, bottom);
  const bool null_pen = d.state.pen->Null();
  // As in Rectangle, a null pen makes the shape one pixel smaller to the right and below.
  if (null_pen) {
    --b.right;
    --b.bottom;
  }
  // A pen of width 0 still draws one pixel; 0 is passed on only for the null pen.
  const int pen_width = null_pen ? 0 : std::max<int>(1, d.state.pen->log.lopnWidth.x);
  DrawEllipse(TargetOf(d), b.left, b.top, b.right, b.bottom, pen_width, PenPaint(d),
              BrushPaint(d, *d.state.brush, d.state.rop2));
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  DcLock lock(dc);
  if (!lock || !points || count < 2) return FALSE;
  lock->Record("Polygon", {count}, points, static_cast<size_t>(count));
  DrawPolygons(*lock, {DevicePoints(*lock, points, static_cast<size_t>(count))});
  return TRUE;
}

BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons) {
  DcLock lock(dc);
  if (!lock || !points || !counts || polygons <= 0) return FALSE;
  size_t total = 0;
  // Every count is checked before anything is recorded or painted, so one bad polygon rejects the
  // whole call. The sum is the length of the shared point array.
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return FALSE;
    total += static_cast<size_t>(counts[i]);
  }
  lock->Record("PolyPolygon", {polygons}, points, total);
  std::vector<std::vector<DevicePoint>> contours;
  const POINT* p = points;
  for (int i = 0; i < polygons; ++i) {
    contours.push_back(DevicePoints(*lock, p, static_cast<size_t>(counts[i])));
    p += counts[i];
  }
  DrawPolygons(*lock, contours);
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  DcLock lock(dc);
  if (!lock || !points || count < 2) return FALSE;
  lock->Record("Polyline", {count}, points, static_cast<size_t>(count));
  StrokePath(*lock, TargetOf(*lock), DevicePoints(*lock, points, static_cast<size_t>(count)), false);
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  DcLock lock(dc);
  if (!lock) return FALSE;
  lock->Record("MoveToEx", {x, y});
  // Read before the new position is stored, as the caller receives the old one.
  if (previous) *previous = lock->state.position;
  lock->state.position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  DcLock lock(dc);
  if (!lock) return FALSE;
  lock->Record("LineTo", {x, y});
  const POINT to{x, y};
  // The start is converted at the time of drawing, so a mapping changed since the last move
  // applies to both ends.
  StrokePath(*lock, TargetOf(*lock), {ToDevice(*lock, lock->state.position), ToDevice(*lock, to)}, false);
  // The position moves even when the pen draws nothing.
  lock->state.position = to;
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* position) {
  DcLock lock(dc);
  if (!lock || !position) return FALSE;
  *position = lock->state.position;
  return TRUE;
}
