// Conversions between the pixels of a view and map positions (1/256 arc
// second). A view of rectangle R is centred on a position at a real scale of
// unit factor f (see unit_grid.h); a pixel is f * 900 / 320 position units
// across and f * 600 / 240 up, counted from R's bottom-left corner. Every
// product is taken in 64 bits and every division truncates toward zero in
// the order written, so that the results match those of the layout.
#pragma once

#include <gdi/types.h>

#include <optional>

namespace fenric_map {

struct MapPosition {
  LONG longitude = 0;
  LONG latitude = 0;
  bool operator==(const MapPosition&) const = default;
};

// The position of pixel (x, y) of a view of `rect` centred on `centre` at
// `real_scale`; nothing for a scale below 781.
std::optional<MapPosition> MapPointOf(const RECT& rect, LONG x, LONG y, const MapPosition& centre, LONG real_scale);

// The pixel of `position` in a view of `rect` centred on `centre` at
// `real_scale`; nothing for a scale below 781.
std::optional<POINT> ViewPointOf(const RECT& rect, const MapPosition& position, const MapPosition& centre,
                                 LONG real_scale);

}  // namespace fenric_map
