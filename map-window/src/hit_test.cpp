/*
 * Classifies a point as map area, sizing corner or caption, testing the map area first so that it
 * wins where the rectangles overlap. Right and bottom edges are outside, so an empty rectangle
 * matches nothing.
 */
#include <map_window/hit_test.h>

namespace map_window {
namespace {

bool Inside(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

}  // namespace

HitTest ClassifyHit(POINT point, const RECT& body, const RECT& bottom_right, bool dragging, bool maximized) {
  if (Inside(body, point)) return {kHitClient, dragging ? HitCursor::kUnchanged : HitCursor::kBody};
  if (Inside(bottom_right, point))
    return {kHitBottomRight, !maximized ? HitCursor::kSizeNwse : dragging ? HitCursor::kUnchanged : HitCursor::kArrow};
  return {kHitCaption, dragging ? HitCursor::kUnchanged : HitCursor::kArrow};
}

}  // namespace map_window
