/*
 * Turns pixels into positions and back by scaling offsets from the rectangle's bottom-left corner
 * and shifting them by half the view's extent.
 */
#include "view_points.h"

#include "unit_grid.h"

namespace fenric_map {

std::optional<MapPosition> MapPointOf(const RECT& rect, LONG x, LONG y, const MapPosition& centre, LONG real_scale) {
  const int64_t f = UnitFactor(real_scale);
  if (f <= 0) return std::nullopt;
  const int64_t width = int64_t{rect.right} - rect.left;
  const int64_t height = int64_t{rect.bottom} - rect.top;
  // With f = 1 and a width of 640, half the extent is 640 * 900 / 320 / 2 = 900, so the left edge
  // lies 900 below the centre's longitude.
  const int64_t lon =
      centre.longitude + ((int64_t{x} - rect.left) * f * 900) / kUnitWidth - ((width * f * 900) / kUnitWidth) / 2;
  const int64_t lat =
      centre.latitude + ((int64_t{rect.bottom} - y) * f * 600) / kUnitHeight - ((height * f * 600) / kUnitHeight) / 2;
  return MapPosition{static_cast<LONG>(lon), static_cast<LONG>(lat)};
}

std::optional<POINT> ViewPointOf(const RECT& rect, const MapPosition& position, const MapPosition& centre,
                                 LONG real_scale) {
  const int64_t f = UnitFactor(real_scale);
  // f is a divisor below, so a factor of zero must not get past this point.
  if (f <= 0) return std::nullopt;
  const int64_t width = int64_t{rect.right} - rect.left;
  const int64_t height = int64_t{rect.bottom} - rect.top;
  const int64_t a = position.longitude + ((width * f * 900) / kUnitWidth) / 2 - centre.longitude;
  const int64_t b = position.latitude + ((height * f * 600) / kUnitHeight) / 2 - centre.latitude;
  // Truncation can lose a pixel on the way back: with f = 1, pixel 1 from the left is 900 / 320 =
  // 2 position units, and 2 * 320 / 900 gives pixel 0.
  const int64_t x = (a * kUnitWidth) / (f * 900) + rect.left;
  const int64_t y = rect.bottom - (b * kUnitHeight) / (f * 600);
  return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

}  // namespace fenric_map
