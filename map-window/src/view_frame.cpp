/*
 * Finds where the area shown by one map window lies in another, and draws it as a frame.
 * ViewFrameRect turns two opposite corners of the framed view into map positions at that window's
 * scale, optionally shifts them, and turns them into pixels of the drawing window at its own
 * scale. Each step has to answer S_OK; otherwise there is no rectangle.
 */
#include <map_window/view_frame.h>

#include <automation/variant.h>
#include <gdi/draw.h>
#include <gdi/objects.h>

namespace map_window {
namespace {

// Holds either pixels or a map position; for the latter x is the longitude and y the latitude.
struct Position {
  LONG x;
  LONG y;
};

// Both values of a conversion that answered S_OK; nothing otherwise.
std::optional<Position> Converted(HRESULT hr, const VARIANT& first, const VARIANT& second) {
  // S_FALSE is how the window reports a failed conversion, so a SUCCEEDED test would let empty
  // VARIANTs through.
  if (hr != S_OK || first.vt != VT_I4 || second.vt != VT_I4) return std::nullopt;
  return Position{first.lVal, second.lVal};
}

std::optional<Position> MapPoint(ITarkelMapWindow* window, LONG x, LONG y, LONG scale) {
  VARIANT longitude, latitude;
  VariantInit(&longitude);
  VariantInit(&latitude);
  return Converted(window->GetMapPoint(x, y, scale, &longitude, &latitude), longitude, latitude);
}

std::optional<Position> ViewPoint(ITarkelMapWindow* window, Position position, LONG scale) {
  VARIANT x, y;
  VariantInit(&x);
  VariantInit(&y);
  return Converted(window->GetViewPoint(position.x, position.y, scale, &x, &y), x, y);
}

std::optional<Position> Centre(ITarkelMapWindow* window) {
  Position centre{};
  if (window->get_Longitude(&centre.x) != S_OK || window->get_Latitude(&centre.y) != S_OK) return std::nullopt;
  return centre;
}

}  // namespace

std::optional<RECT> ViewFrameRect(ITarkelMapWindow* framed, ITarkelMapWindow* drawing, FrameCentre centre) {
  if (!framed || !drawing) return std::nullopt;
  RECT view{};
  LONG framed_scale = 0;
  LONG drawing_scale = 0;
  if (framed->GetViewRange(&view) != S_OK || framed->get_RealScale(&framed_scale) != S_OK ||
      drawing->get_RealScale(&drawing_scale) != S_OK)
    return std::nullopt;

  // These two corners are enough, as together they carry all four edges.
  std::optional<Position> lower_left = MapPoint(framed, view.left, view.bottom, framed_scale);
  std::optional<Position> upper_right = MapPoint(framed, view.right, view.top, framed_scale);
  if (!lower_left || !upper_right) return std::nullopt;

  // Moves the frame so that its centre falls on the drawing map's centre, keeping its size in map
  // units: with centres at 1000 and 1500, a corner at 900 moves to 1400.
  if (centre == FrameCentre::kOnDrawingMap) {
    const std::optional<Position> framed_centre = Centre(framed);
    const std::optional<Position> drawing_centre = Centre(drawing);
    if (!framed_centre || !drawing_centre) return std::nullopt;
    // In 64 bits: positions are clamped to the map, but nothing here relies on it.
    const auto shift = [&](Position p) -> std::optional<Position> {
      const int64_t x = int64_t{p.x} + drawing_centre->x - framed_centre->x;
      const int64_t y = int64_t{p.y} + drawing_centre->y - framed_centre->y;
      // A corner that no longer fits a LONG gives no frame rather than a wrapped one.
      if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return std::nullopt;
      return Position{static_cast<LONG>(x), static_cast<LONG>(y)};
    };
    lower_left = shift(*lower_left);
    upper_right = shift(*upper_right);
    if (!lower_left || !upper_right) return std::nullopt;
  }

  const std::optional<Position> left_bottom = ViewPoint(drawing, *lower_left, drawing_scale);
  const std::optional<Position> right_top = ViewPoint(drawing, *upper_right, drawing_scale);
  if (!left_bottom || !right_top) return std::nullopt;
  // Left and bottom come from the first corner, right and top from the second.
  return RECT{left_bottom->x, right_top->y, right_top->x, left_bottom->y};
}

void DrawViewFrame(HDC dc, const RECT& rect) {
  HBRUSH brush = CreateSolidBrush(kViewFrameColor);
  // Without a brush nothing is drawn, and the caller is not told.
  if (!brush) return;
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace map_window
