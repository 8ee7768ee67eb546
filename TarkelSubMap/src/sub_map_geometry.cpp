/*
 * Fits the sub map's scale to the scale table and keeps a moved window inside the work area, by
 * plain arithmetic that touches no window.
 */
#include "sub_map_geometry.h"

#include <map_window/scale_table.h>

#include <algorithm>
#include <cmath>

namespace tarkel_sub_map {

LONG SubMapRealScale(LONG main_real_scale) {
  // For 6,250 this is 6,251 x 0.00128 = 8.001, so 8 units or 50,000; the + 1 stops rounding from
  // truncating such a product to 7.
  const double units = std::trunc((static_cast<double>(main_real_scale) + 1) * 0.00128);
  const double scale = std::clamp(units * 6250, 6250.0, static_cast<double>(map_window::kMaxRealScale));
  LONG fitted = map_window::IndexToRealScale(3);  // 6,250
  for (int index = 3; index < map_window::kScaleCount; ++index)
    if (map_window::IndexToRealScale(index) <= scale) fitted = map_window::IndexToRealScale(index);
  return fitted;
}

RECT PlaceAt(const RECT& window, POINT corner, const RECT& work_area) {
  const int64_t width = int64_t{window.right} - window.left;
  const int64_t height = int64_t{window.bottom} - window.top;
  // Sums are 64-bit so that extreme coordinates cannot overflow.
  int64_t left = std::min<int64_t>(corner.x, int64_t{work_area.right} - width);
  int64_t top = std::min<int64_t>(corner.y, int64_t{work_area.bottom} - height);
  left = std::max<int64_t>(left, work_area.left);
  top = std::max<int64_t>(top, work_area.top);
  return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width),
              static_cast<LONG>(top + height)};
}

}  // namespace tarkel_sub_map
