#include "placeholder.h"

#include <gdi/gdi.h>
#include <gdi/scoped.h>

namespace net_glyph {
namespace {

// COLORREF holds blue, green and red from the high byte down, so 0x0000FF is red.
constexpr COLORREF kFillColour = 0x808000;
constexpr COLORREF kLineColour = 0x0000FF;

void Line(HDC dc, LONG x0, LONG y0, LONG x1, LONG y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

void DrawPlaceholder(HDC dc, const RECT& bounds) {
  const gdi::ScopedObject brush(CreateSolidBrush(kFillColour));
  const gdi::ScopedObject pen(CreatePen(PS_SOLID, 1, kLineColour));
  // Declared after the brush and pen, so the selections end before the objects they use.
  const gdi::ScopedSelection brush_selected(dc, brush.get());
  const gdi::ScopedSelection pen_selected(dc, pen.get());
  Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  const LONG w = bounds.right - bounds.left;
  const LONG h = bounds.bottom - bounds.top;
  const LONG cx = bounds.left + w / 2;
  const LONG cy = bounds.top + h / 2;
  // The gap applies on each side: a height of 150 leaves 10 pixels free above and below the
  // centre.
  Line(dc, cx, bounds.top, cx, cy - h / 15);
  Line(dc, cx, cy + h / 15, cx, bounds.bottom);
  Line(dc, bounds.left, cy, cx - w / 15, cy);
  Line(dc, cx + w / 15, cy, bounds.right, cy);
}

}  // namespace net_glyph
