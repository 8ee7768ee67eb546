#include "unit_grid.h"

#include <map_scales/map_scales.h>

#include <algorithm>

namespace fenric_map {

int64_t UnitFactor(int64_t real_scale) { return map_scales::UnitFactor(real_scale); }

Rect64 Intersect(const Rect64& a, const Rect64& b) {
  Rect64 r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r.Empty() ? Rect64{} : r;
}

std::optional<UnitGrid> UnitGrid::Of(const View& view) {
  const int64_t f = UnitFactor(view.scale);
  if (f <= 0) return std::nullopt;
  const int64_t lon = view.longitude;
  const int64_t lat = view.latitude;
  const int64_t width = int64_t{view.rect.right} - view.rect.left;
  const int64_t height = int64_t{view.rect.bottom} - view.rect.top;

  // The unit holding the centre, and the centre's offset in pixels from its
  // west edge (dx) and up from its south edge (dy).
  const int64_t x0 = f * ((lon / 900 - kUnitOriginX) / f) + kUnitOriginX;
  const int64_t y0 = f * ((lat / 600 - kUnitOriginY) / f) + kUnitOriginY;
  const int64_t dx = ((lon - x0 * 900) * kUnitWidth) / (f * 900);
  const int64_t dy = ((lat - y0 * 600) * kUnitHeight) / (f * 600);
  // The centre unit's left and top edges, relative to the view's corner.
  const int64_t xc = width / 2 - dx;
  const int64_t yc = height / 2 + dy - kUnitHeight;

  const int64_t west = (xc + kUnitWidth - 1) / kUnitWidth;
  const int64_t east = (width - xc - 1) / kUnitWidth;
  const int64_t south = (height - yc - 1) / kUnitHeight;
  const int64_t north = (yc + kUnitHeight - 1) / kUnitHeight;

  UnitGrid grid;
  grid.factor_ = f;
  grid.scale_ = view.scale;
  grid.west_x_ = x0 - f * west;
  grid.south_y_ = y0 - f * south;
  grid.west_left_ = view.rect.left + xc - west * kUnitWidth;
  grid.south_top_ = view.rect.top + yc + south * kUnitHeight;
  grid.columns_ = std::max<int64_t>(0, west + east + 1);
  grid.rows_ = std::max<int64_t>(0, south + north + 1);
  grid.view_rect_ = Rect64::Of(view.rect);
  return grid;
}

UnitAddress UnitGrid::UnitAt(int64_t column, int64_t row) const {
  return {static_cast<LONG>(west_x_ + factor_ * column), static_cast<LONG>(south_y_ + factor_ * row), scale_};
}

Rect64 UnitGrid::RectAt(int64_t column, int64_t row) const {
  const int64_t left = west_left_ + kUnitWidth * column;
  const int64_t top = south_top_ - kUnitHeight * row;
  return {left, top, left + kUnitWidth, top + kUnitHeight};
}

std::optional<Rect64> UnitGrid::RectOf(const UnitAddress& unit) const {
  if (unit.scale != scale_) return std::nullopt;
  const int64_t east = unit.x - west_x_;
  const int64_t north = unit.y - south_y_;
  if (east % factor_ != 0 || north % factor_ != 0) return std::nullopt;
  return RectAt(east / factor_, north / factor_);
}

bool MovedFar(const View& view, const View& sorted) {
  const int64_t f = UnitFactor(view.scale);
  if (f <= 0) return false;
  const int64_t mx = ((int64_t{view.longitude} - sorted.longitude) * kUnitWidth) / (f * 900);
  const int64_t my = ((int64_t{view.latitude} - sorted.latitude) * kUnitHeight) / (f * 600);
  // The integer part of the distance is above 32 exactly when its square
  // reaches 33 * 33; each square stays below 2.4e18 for 32-bit positions.
  return mx * mx + my * my >= 33 * 33;
}

}  // namespace fenric_map
