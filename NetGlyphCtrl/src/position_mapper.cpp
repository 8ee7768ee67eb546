/*
 * Converts between positions and pixels through the map's own calls and derives line widths and
 * sizes in position units from them. PositionWidth chains the helpers: AutoLineWidth settles the
 * pixel width from two scale levels, then PositionSizeOf measures it with the mapper. Conversions
 * depend on the mapper's current scale.
 */
#include "position_mapper.h"

#include "coordinate_array.h"

#include <automation/variant.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace net_glyph {
namespace {

// Calls a conversion slot with two fresh out VARIANTs and reads them.
template <class F>
std::pair<int32_t, int32_t> Convert(F&& call) {
  // The VARIANTs must be initialised before the call and cleared only after both values are read.
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  call(&a, &b);
  std::pair<int32_t, int32_t> result{IntegerOf(a), IntegerOf(b)};
  VariantClear(&a);
  VariantClear(&b);
  return result;
}

}  // namespace

int ScaleLevel(int32_t real_scale) {
  // The logarithm needs a positive scale; others count as level 23, the same as scale 1.
  if (real_scale <= 0) return 23;
  return 23 - static_cast<int>(std::log10(static_cast<double>(real_scale)) * 10 * 0.3333333333333333);
}

int AutoLineWidth(int32_t real_scale, int32_t reference_scale, int width) {
  if (width != 0) return width;
  const int d = ScaleLevel(real_scale) - ScaleLevel(reference_scale);
  if (d <= 0) return 1;
  if (d >= 16) return 16;
  return d + 1;
}

PositionSize PositionSizeOf(PositionMapper& mapper, int64_t width, int64_t height) {
  const Position p0 = mapper.ToPosition(0, 0);
  // One small side is enough to measure both over 50 pixels, as a few pixels alone would lose too
  // much to rounding: 1030 units over 50 pixels give 20 each, so 3 pixels give 60.
  if (width <= 50 || height <= 50) {
    const Position p50 = mapper.ToPosition(50, 50);
    return {width * (std::llabs(int64_t{p50.longitude} - p0.longitude) / 50),
            height * (std::llabs(int64_t{p50.latitude} - p0.latitude) / 50)};
  }
  const Position p = mapper.ToPosition(width, height);
  return {std::llabs(int64_t{p.longitude} - p0.longitude), std::llabs(int64_t{p.latitude} - p0.latitude)};
}

int64_t PositionWidth(PositionMapper& mapper, int32_t real_scale, int32_t reference_scale, int width) {
  const int w = AutoLineWidth(real_scale, reference_scale, width);
  const int64_t size = PositionSizeOf(mapper, w, w).longitude;
  // Never 0, so a margin built from it still widens a box.
  return size == 0 ? 1 : size;
}

POINT WebMapMapper::ToPixel(int64_t longitude, int64_t latitude) {
  auto [x, y] = Convert([&](VARIANT* a, VARIANT* b) {
    map_->GetViewPoint(Saturate32(longitude), Saturate32(latitude), real_scale_, a, b);
  });
  return {x, y};
}

Position WebMapMapper::ToPosition(int64_t x, int64_t y) {
  auto [longitude, latitude] =
      Convert([&](VARIANT* a, VARIANT* b) { map_->GetMapPoint(Saturate32(x), Saturate32(y), real_scale_, a, b); });
  return {longitude, latitude};
}

}  // namespace net_glyph
