/*
 * Chooses a round length for the scale bar from the map scale and works out where its lines and
 * label go. LayOutScaleBar converts the length to map units at the given latitude, then to pixels,
 * and stretches the result by the ratio of destination to body, so one routine serves screen and
 * page.
 */
#include <map_window/scale_bar.h>

#include <map_scales/map_scales.h>
#include <map_window/metres_offset.h>
#include <map_window/scale_table.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace map_window {
namespace {

struct BarStep {
  LONG up_to_scale;
  LONG metres;
};

// Bounds must stay ascending, because ScaleBarLength takes the first row that reaches the scale:
// 782 gives 20 m and 783 gives 50 m.
constexpr std::array<BarStep, 13> kBarSteps = {{{782, 20},
                                                {1563, 50},
                                                {3125, 100},
                                                {6250, 200},
                                                {12500, 500},
                                                {25000, 1000},
                                                {50000, 2000},
                                                {100000, 5000},
                                                {200000, 10000},
                                                {400000, 20000},
                                                {800000, 50000},
                                                {1600000, 100000},
                                                {3200000, 200000}}};
constexpr LONG kLongestBar = 500000;

// Truncation toward zero, held inside the int range (NaN gives 0).
int Truncate(double value) {
  if (std::isnan(value)) return 0;
  constexpr double lowest = std::numeric_limits<int>::min();
  constexpr double highest = std::numeric_limits<int>::max();
  // The range is checked before the cast, since converting an out-of-range double to int is
  // undefined.
  if (value <= lowest) return std::numeric_limits<int>::min();
  if (value >= highest) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

// `base` moved by `amount` truncated toward zero.
int Offset(int base, double amount) { return Truncate(base + std::trunc(amount)); }

}  // namespace

LONG ScaleBarLength(LONG real_scale) {
  for (const auto& step : kBarSteps)
    if (real_scale <= step.up_to_scale) return step.metres;
  return kLongestBar;
}

std::string ScaleBarLabel(LONG metres) {
  return metres > 999 ? std::to_string(metres / 1000) + " km" : std::to_string(metres) + " m";
}

std::optional<ScaleBarLayout> LayOutScaleBar(LONG latitude, LONG real_scale, const RECT& destination,
                                             const RECT& body) {
  // Subtracting as doubles keeps extreme LONG edges from overflowing.
  const double body_width = static_cast<double>(body.right) - body.left;
  const double body_height = static_cast<double>(body.bottom) - body.top;
  if (body_width <= 0 || body_height <= 0 || !IsAcceptedRealScale(real_scale)) return std::nullopt;
  const double sx = (static_cast<double>(destination.right) - destination.left) / body_width;
  const double sy = (static_cast<double>(destination.bottom) - destination.top) / body_height;

  ScaleBarLayout bar{};
  bar.metres = ScaleBarLength(real_scale);
  bar.label = ScaleBarLabel(bar.metres);
  // The same distance is used east and north, for the base line and the tick.
  const LonLatOffset offset = MetresToLonLatOffset(latitude, bar.metres, bar.metres);
  const auto unit = static_cast<double>(map_scales::UnitFactor(real_scale));

  bar.corner_x = Offset(destination.left, 20 * sx);
  bar.corner_y = Offset(destination.bottom, -20 * sy);
  // Pixel y grows downwards, so the northward offset is subtracted to put the tick's end above the
  // corner.
  bar.tick_top = Offset(bar.corner_y, -offset.latitude * sy * 240 / (unit * 600));
  bar.end_x = Offset(bar.corner_x, offset.longitude * sx * 320 / (unit * 900));
  bar.under_pen_width = Truncate(5 * sx);
  bar.over_pen_width = Truncate(2 * sx);
  // A negative height asks GDI for a character height rather than a cell height.
  bar.font_height = Truncate(-16 * sy);
  bar.label_left = Offset(bar.end_x, 3 * sx);
  bar.label_top = Offset(bar.corner_y, -7 * sy);
  return bar;
}

}  // namespace map_window
